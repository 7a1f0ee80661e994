// The machine's settings as a test writes them: the raw value of each
// variable, null for one that is not set, looked up by the setting's name
// as a host looks up its environment.
#pragma once

#include <string_view>

#include "hosts/common/settings.h"

struct SettingsText {
  const char* audio = nullptr;
  const char* clock = nullptr;
  const char* rate = nullptr;
  const char* trace = nullptr;
  const char* progress = nullptr;
  const char* speaker = nullptr;

  operator SettingLookup() const {
    return [text = *this](const Setting& setting) -> const char* {
      const std::string_view name(setting.name);
      if (name == "SNRL_AUDIO") return text.audio;
      if (name == "SNRL_CLOCK") return text.clock;
      if (name == "SNRL_RATE") return text.rate;
      if (name == "SNRL_TRACE") return text.trace;
      if (name == "SNRL_PROGRESS") return text.progress;
      if (name == "SNRL_SPEAKER") return text.speaker;
      return nullptr;
    };
  }
};
