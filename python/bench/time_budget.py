"""How the time budget of a suggestion search changes what a user gets:
for each budget, the share of misspellings whose correction comes first and
among the first ten, how long the searches take, and how many ran out of
time. The searches go through the same case handling as the Enchant
provider and velk-speller, with ten suggestions.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/time_budget.py \\
        build/data/en-US.zvelk MISSPELLINGS.tsv [BUDGET ...]

MISSPELLINGS.tsv has lines "misspelling<TAB>correction[,correction...]".
Budgets are seconds of processor time; "none" is no budget.
"""

import statistics
import sys
import time

import velktrell


def read_pairs(path):
    pairs = []
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 2 and fields[0]:
                pairs.append((fields[0], set(fields[1].split(","))))
    return pairs


def measure(speller, pairs, budget):
    first = top10 = over = 0
    times = []
    for misspelling, corrections in pairs:
        start = time.process_time()
        words = [w for w, _ in speller.suggest(misspelling, limit=10,
                                               time_cutoff=budget)]
        spent = time.process_time() - start
        times.append(spent)
        if budget is not None and spent >= budget:
            over += 1
        first += bool(words) and words[0] in corrections
        top10 += any(w in corrections for w in words)
    times.sort()
    return {
        "acc@1": 100.0 * first / len(pairs),
        "acc@10": 100.0 * top10 / len(pairs),
        "median ms": 1000 * statistics.median(times),
        "p99 ms": 1000 * times[int(0.99 * (len(times) - 1))],
        "max ms": 1000 * times[-1],
        "cut off": over,
    }


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    speller = velktrell.Speller(argv[1])
    pairs = read_pairs(argv[2])
    budgets = [None if b == "none" else float(b) for b in argv[3:]] or [
        0.05, 0.1, 0.5, None]
    columns = ["acc@1", "acc@10", "median ms", "p99 ms", "max ms", "cut off"]
    print(f"{len(pairs)} misspellings, {argv[1]}")
    print("| budget s | " + " | ".join(columns) + " |")
    print("|---" * (len(columns) + 1) + "|")
    for budget in budgets:
        row = measure(speller, pairs, budget)
        cells = [f"{row[c]:.1f}%" if c.startswith("acc") else
                 str(row[c]) if c == "cut off" else f"{row[c]:.2f}"
                 for c in columns]
        name = "none" if budget is None else f"{budget:g}"
        print(f"| {name} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main(sys.argv)
