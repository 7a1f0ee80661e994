// What the machine reports to its caller, as the tests read it.
#pragma once

#include <regex>
#include <string>

#include "pc98/machine_fault.h"

// The line of the MachineFault that act throws, or "<no fault>".
template <class Act>
std::string fault_of(Act act) {
  try {
    act();
  } catch (const MachineFault& fault) {
    return fault.what();
  }
  return "<no fault>";
}

// Whether text has a match of the ECMAScript pattern.
inline bool matches(const std::string& text, const std::string& pattern) {
  return std::regex_search(text, std::regex(pattern));
}
