"""Medians of the rounds that bench/run-tables.sh collected, as Markdown tables.

Reads growth-<edition>-<round>.json (Google Benchmark) and peer-<round>.csv (torvo_bench_peer --csv)
from the folder given as the only argument."""
import csv
import json
import pathlib
import statistics
import sys

EDITIONS = [("vintorq", "Torvo - Vintor Q", "first (Vintor Q)"), ("kelpin", "Torvo - Kelpin", "second (Kelpin)")]
UNIT = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def growth_rows(folder):
    """{edition: {row name: [us per iteration, one per round]}}"""
    rows = {}
    for edition, _, _ in EDITIONS:
        rows[edition] = {}
        for path in sorted(folder.glob(f"growth-{edition}-*.json")):
            for entry in json.loads(path.read_text()).get("benchmarks", []):
                if entry.get("run_type", "iteration") != "iteration":
                    continue
                cost = entry["cpu_time"] * UNIT[entry.get("time_unit", "ns")]
                rows[edition].setdefault(entry["name"], []).append(cost)
    return rows


def figure(value, digits=3):
    """Three significant digits, as the benchmark prints them."""
    if value >= 10 ** digits:
        return f"{value:.0f}"
    return f"{value:.{digits}g}"


def cost(rows, edition, name):
    values = rows[edition].get(name)
    return statistics.median(values) if values else None


def table(header, lines, text_columns=1):
    """Rows without any figure (left out by a filter) are dropped."""
    out = ["| " + " | ".join(header) + " |",
           "|" + "|".join("---" if i < text_columns else "---:" for i in range(len(header))) + "|"]
    out += ["| " + " | ".join(line) + " |" for line in lines if any(line[text_columns:])]
    return "\n".join(out)


def per_block_columns(us, samples, rate):
    """us per block, ns per sample, real-time factor."""
    if us is None:
        return ["", "", ""]
    return [figure(us), figure(1000.0 * us / samples), figure(samples / rate / (us * 1e-6)) + "x"]


def block_table(rows):
    lines = []
    block = 1
    while block <= 4096:
        line = [str(block)]
        for edition, _, _ in EDITIONS:
            line += per_block_columns(cost(rows, edition, f"blockSize/{block}"), block, 48000.0)
        lines.append(line)
        block *= 2
    return lines


def rate_table(rows):
    lines = []
    for rate in (44100, 48000, 88200, 96000, 176400, 192000):
        line = [str(rate)]
        for edition, _, _ in EDITIONS:
            line += per_block_columns(cost(rows, edition, f"sampleRate/{rate}"), 256, float(rate))
        lines.append(line)
    return lines


def instance_table(rows):
    lines = []
    for count in (1, 2, 4, 8, 16, 32):
        line = [str(count)]
        for edition, _, _ in EDITIONS:
            us = cost(rows, edition, f"instances/{count}")
            if us is None:
                line += ["", "", ""]
                continue
            seconds = 256 / 48000.0
            line += [figure(us / count), figure(seconds * count / (us * 1e-6)) + "x", figure(seconds / (us * 1e-6)) + "x"]
        lines.append(line)
    return lines


def announced_table(rows):
    lines = []
    for running in (32, 256, 1024):
        for prepared in sorted({running, 1024, 4096, 8192}):
            if prepared < running:
                continue
            line = [str(prepared), str(running)]
            for edition, _, _ in EDITIONS:
                us = cost(rows, edition, f"announced/{prepared}/{running}")
                base = cost(rows, edition, f"announced/{running}/{running}")
                if us is None:
                    line += ["", "", ""]
                    continue
                line += [figure(us), figure(running / 48000.0 / (us * 1e-6)) + "x", f"{us / base:.2f}" if base else ""]
            lines.append(line)
    return lines


def peer_tables(folder):
    measured = {}   # (edition, chain, case) -> [(ours, peer)]
    presets = {}
    for path in sorted(folder.glob("peer-*.csv")):
        for record in csv.reader(path.read_text().splitlines()):
            if record[0] == "preset" and len(record) >= 3:
                presets[record[1]] = record[2]
            elif record[0] == "peer" and len(record) >= 7:
                key = (record[1], record[2], f"{record[3]}/{record[4]}")
                measured.setdefault(key, []).append((float(record[5]), float(record[6])))
    if not measured:
        return "No peer figures (torvo_bench_peer missing or failed).\n"

    cases = sorted({case for _, _, case in measured}, key=lambda c: (int(c.split("/")[0]), -int(c.split("/")[1])))
    chains = [("full", "every pedal and effect on"), ("preset", "as it comes (its first preset)"),
              ("amp", "amp, tone bands, cabinet (fx on)")]
    header = ["Edition", "Chain"]
    for case in cases:
        header += [f"{case}: Torvo", "gx_amp", "cost ratio"]
    lines = []
    for _, name, label in EDITIONS:
        for chain, description in chains:
            line = [label, description]
            for case in cases:
                pairs = measured.get((name, chain, case), [])
                ours = [o for o, _ in pairs if o > 0]
                theirs = [p for _, p in pairs if p > 0]
                ratios = [p / o for o, p in pairs if o > 0 and p > 0]
                line += [figure(statistics.median(ours)) + "x" if ours else "",
                         figure(statistics.median(theirs)) + "x" if theirs else "",
                         f"{statistics.median(ratios):.2f}" if ratios else ""]
            lines.append(line)
    text = table(header, lines, 2) + "\n"
    for _, name, _ in EDITIONS:
        if name in presets:
            text += f"\n{name} as it comes: {presets[name]}."
    return text + "\n"


def main():
    folder = pathlib.Path(sys.argv[1])
    rows = growth_rows(folder)
    both = []
    for _, _, label in EDITIONS:
        both += [f"{label}: us per block", "ns per sample", "x real time"]

    print("### Against the peer (LV2s in one host; cost ratio: our CPU time over gx_amp's)\n")
    print(peer_tables(folder))
    print("### Cost against block size (48000 Hz)\n")
    print(table(["Block"] + both, block_table(rows)) + "\n")
    print("### Cost against rate (block 256)\n")
    print(table(["Rate (Hz)"] + both, rate_table(rows)) + "\n")
    print("### Instances on one core (48000/256; each its own processor and input)\n")
    header = ["Instances"]
    for _, _, label in EDITIONS:
        header += [f"{label}: us per instance and block", "x real time per instance", "x real time, all"]
    print(table(header, instance_table(rows)) + "\n")
    print("### Announced N, running M (48000 Hz; prepared for N, blocks of M)\n")
    header = ["Announced N", "Running M"]
    for _, _, label in EDITIONS:
        header += [f"{label}: us per block", "x real time", "cost / announced M"]
    print(table(header, announced_table(rows)))


if __name__ == "__main__":
    main()
