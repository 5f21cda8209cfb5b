"""The deal, the Python tests' one oracle of it: the faces that the program
deals, worked out from its generator's definition rather than taken from the
program; what the boxes show of them; and the pairs that a watch missed
between two looks, filled in only where their tick fits. It and the C++ one
(tests/harness/cpp/Pairs.cpp) are checked against one table,
tests/harness/deal.txt."""

import os

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "deal.txt")


def faces():
    """The faces of the program's generator from its start: the LCG of the
    engine, the range mapped by the high half of the product."""
    seed = 0
    while True:
        seed = (seed * 134775813 + 1) & 0xFFFFFFFF
        yield (seed * 6 >> 32) + 1


def dealt_pairs(count):
    """The first count pairs that the ticks deal, (Die1, Die2) each."""
    series = faces()
    return [(next(series), next(series)) for _ in range(count)]


FIRST_ROLL = dealt_pairs(21)
# Its first two ticks deal the same pair, which the boxes show as one, since
# a box that already holds a face is not written again.
SECOND_ROLL = dealt_pairs(42)[21:]


def shown(pairs, start=("Die1", "Die2")):
    """What the boxes show of dealt pairs, as texts: a tick that deals the
    pair that they already hold changes nothing, so it cannot be seen."""
    seen, last = [], tuple(str(x) for x in start)
    for pair in pairs:
        pair = tuple(str(x) for x in pair)
        if pair != last:
            seen.append(pair)
        last = pair
    return seen


def rolled(seen, looks, start, deal):
    """The pairs of the deal that the boxes showed, from the pairs that the
    looks saw: one that came and went between two looks is filled in where
    the looks were far enough apart for its tick, on the timer's 100 ms beat,
    to fit between them (a loaded machine delays a look, not the beat), never
    where a program skipped it at its beat. Else what was seen, as it was."""
    start = tuple(int(t) if str(t).isdigit() else t for t in start)
    visible, last = [], start
    for pair in deal:
        if pair != last:
            visible.append(pair)
        last = pair
    out, i = [], 0
    for pair, (before, at) in zip(seen, looks):
        j = i
        while j < len(visible) and visible[j] != pair:
            j += 1
        if j == len(visible) or j - i > int((at - before) / 0.1):
            return seen
        out.extend(visible[i:j + 1])
        i = j + 1
    return out


def table():
    """The pairs of deal.txt, in order."""
    with open(TABLE) as lines:
        return [tuple(int(face) for face in line.split())
                for line in lines if line.strip() and not line.startswith("#")]
