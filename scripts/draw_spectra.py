"""Draws the spectra of renders of one wave, one curve a render.

    draw_spectra.py OUT.png TITLE [--panel PANEL_TITLE] LABEL=RENDER.wav ...

Each RENDER is a 16-bit mono .wav. Each --panel starts a panel of its own
below the last, titled PANEL_TITLE; without one, all curves share one. The spectrum is the average of Hann
windowed power spectra of 4096-sample blocks, in dB of a full-scale sine.
"""
import sys
import wave

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

BLOCK = 4096


def spectrum(path):
    with wave.open(path) as w:
        rate = w.getframerate()
        samples = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2") / 32768.0
    window = np.hanning(BLOCK)
    blocks = [samples[i:i + BLOCK] for i in range(0, len(samples) - BLOCK, BLOCK // 2)]
    power = np.mean([np.abs(np.fft.rfft(b * window)) ** 2 for b in blocks], axis=0)
    # A full-scale sine puts (BLOCK * mean(window) / 2)^2 into its bin.
    full_scale = (BLOCK * window.mean() / 2) ** 2
    return np.fft.rfftfreq(BLOCK, 1 / rate), 10 * np.log10(power / full_scale + 1e-20)


def panels_of(arguments):
    """[(panel title, [LABEL=RENDER, ...]), ...] from the command line."""
    panels = []
    arguments = list(arguments)
    while arguments:
        if arguments[0] == "--panel":
            panels.append((arguments[1], []))
            arguments = arguments[2:]
            continue
        if not panels:
            panels.append(("", []))
        panels[-1][1].append(arguments.pop(0))
    return panels


def main(out, title, arguments):
    panels = panels_of(arguments)
    figure, axes_list = plt.subplots(len(panels), 1, figsize=(9, 1.2 + 3.0 * len(panels)), squeeze=False)
    for axes, (panel_title, renders) in zip(axes_list[:, 0], panels):
        for labelled in renders:
            label, path = labelled.rsplit("=", 1)
            freqs, db = spectrum(path)
            axes.plot(freqs / 1000, db, linewidth=0.9, label=label)
        axes.set_ylabel("level (dB of full scale)")
        axes.set_ylim(-120, 0)
        axes.set_xlim(0, 24)
        axes.grid(alpha=0.3)
        axes.legend(loc="upper right")
        if panel_title:
            axes.set_title(panel_title, fontsize="medium")
    axes_list[-1, 0].set_xlabel("frequency (kHz)")
    figure.suptitle(title)
    figure.tight_layout()
    figure.savefig(out, dpi=110)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
