"""The carrier of a beeper render against its speech, from a 16-bit mono WAV.

Usage: carrier.py FILE.wav CARRIER_HZ

Prints the energy within 1 kHz of CARRIER_HZ (the PWM carrier, up to the
file's Nyquist frequency) against the energy from 100 to 3400 Hz (the
speech band), in dB, over the whole file (a Hann window).
"""
import sys
import wave

import numpy


def main():
    path, carrier = sys.argv[1], float(sys.argv[2])
    with wave.open(path) as w:
        rate = w.getframerate()
        x = numpy.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(float)
    spectrum = numpy.abs(numpy.fft.rfft(x * numpy.hanning(len(x)))) ** 2
    hz = numpy.fft.rfftfreq(len(x), 1.0 / rate)
    speech = spectrum[(hz >= 100) & (hz <= 3400)].sum()
    tone = spectrum[(hz >= carrier - 1000) & (hz <= min(carrier + 1000, rate / 2))].sum()
    print(f"{10 * numpy.log10(tone / speech):+.1f}")


main()
