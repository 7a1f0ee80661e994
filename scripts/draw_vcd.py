"""Draws signals of a Value Change Dump as a logic analyser shows them.

    draw_vcd.py DUMP.vcd OUT.png SIGNAL...

Each SIGNAL is a dotted name as the dump's scopes give it (pit.out0,
speaker, pic.ir0, ...) without the top module. Times are drawn in
microseconds. Reads only 1-bit wires, which is all snrl's dumps hold.
"""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def read_vcd(path):
    """Returns ({name: code}, {code: [(time_ns, level), ...]}, timescale)."""
    codes, changes, scopes = {}, {}, []
    now = 0
    in_definitions = True
    with open(path) as dump:
        tokens = dump.read().split()
    i = 0
    while i < len(tokens):
        t = tokens[i]
        if in_definitions:
            if t == "$scope":
                scopes.append(tokens[i + 2])
                i += 4
                continue
            if t == "$upscope":
                scopes.pop()
                i += 2
                continue
            if t == "$var":
                end = tokens.index("$end", i)
                code, name = tokens[i + 3], " ".join(tokens[i + 4 : end])
                codes[".".join(scopes[1:] + [name])] = code
                changes[code] = []
                i = end + 1
                continue
            if t == "$enddefinitions":
                in_definitions = False
            i += 1
            continue
        if t.startswith("#"):
            now = int(t[1:])
        elif t[0] in "01" and t[1:] in changes:
            changes[t[1:]].append((now, int(t[0])))
        i += 1
    return codes, changes, now


def main():
    dump, out, names = sys.argv[1], sys.argv[2], sys.argv[3:]
    codes, changes, end = read_vcd(dump)
    figure, axes = plt.subplots(len(names), 1, sharex=True, figsize=(11, 0.7 * len(names) + 0.9))
    for axis, name in zip(axes, names):
        points = changes[codes[name]]
        times = [t / 1000 for t, _ in points] + [end / 1000]
        levels = [level for _, level in points] + [points[-1][1]]
        axis.step(times, levels, where="post", color="#1b6e3c", linewidth=1.4)
        axis.fill_between(times, levels, step="post", color="#1b6e3c", alpha=0.12)
        axis.set_ylim(-0.25, 1.35)
        axis.set_yticks([])
        axis.set_ylabel(name, rotation=0, ha="right", va="center", fontsize=10, family="monospace")
        for side in ("top", "right", "left"):
            axis.spines[side].set_visible(False)
    axes[-1].set_xlabel("µs since the machine was created")
    axes[-1].set_xlim(0, end / 1000)
    figure.tight_layout()
    figure.savefig(out, dpi=110)


if __name__ == "__main__":
    main()
