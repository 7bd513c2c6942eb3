"""Threads and the interpreter's lock: searches run without it, so other
threads run meanwhile and threads with a speller each search in parallel;
threads that share a speller take turns without disturbing one another."""

import hashlib
import os
import sys
import threading
import time

import pytest

import velktrell
from conftest import HEAVY_WORD

MISSPELLINGS = ["wrld", "recieve", "teh", "acommodation", "beleive",
                "neccessary", "definately", "goverment", "tommorrow",
                "seperate", "occured", "untill", "wierd", "accross",
                "begining", "Beleif"]


def run_threads(count, work):
    """Starts `count` threads running work(i) at the same moment and waits
    for them; returns their results in order."""
    results = [None] * count
    start = threading.Barrier(count)

    def body(i):
        start.wait()
        results[i] = work(i)

    threads = [threading.Thread(target=body, args=(i,)) for i in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return results


def test_python_code_runs_while_another_thread_searches(heavy):
    speller = velktrell.Speller(heavy)
    ticks = [0]
    during_search = []

    def search():
        before = ticks[0]
        speller.suggest(HEAVY_WORD, limit=5)
        during_search.append(ticks[0] - before)

    # No forced switches: the threads change only where the lock is given
    # up. A search that kept the lock would end before the main thread
    # could count a single tick.
    interval = sys.getswitchinterval()
    sys.setswitchinterval(60)
    try:
        worker = threading.Thread(target=search)
        worker.start()
        while worker.is_alive():
            ticks[0] += 1
            time.sleep(0.001)
        worker.join()
    finally:
        sys.setswitchinterval(interval)
    assert during_search[0] > 0


def parallelism(work):
    """Processor seconds per second while two threads run work(0) and
    work(1): about 2 when they run in parallel on two free processors, at
    most 1 when they take turns."""
    wall, cpu = time.perf_counter(), time.process_time()
    run_threads(2, work)
    return (time.process_time() - cpu) / (time.perf_counter() - wall)


def test_threads_with_a_speller_each_search_in_parallel(en_us):
    if len(os.sched_getaffinity(0)) < 2:
        pytest.skip("needs two processors")
    spellers = [velktrell.Speller(en_us) for _ in range(2)]
    block = bytes(1 << 20)

    def search(i):
        # No time cutoff: the library's budget is the processor time of the
        # whole process, which two searching threads use up twice as fast.
        for _ in range(10):  # about a third of a second of searching
            for word in MISSPELLINGS:
                spellers[i].suggest(word, limit=None)

    def hash_blocks(_):
        # hashlib gives the lock up while it hashes a large block: what the
        # machine lets two threads do in parallel right now.
        digest = hashlib.sha256()
        for _ in range(300):
            digest.update(block)

    # Taking turns, the threads use at most one processor, so anything
    # clearly above that shows them in parallel. The machine may be shared:
    # the searches are tried a few times, and work that is known to run in
    # parallel, measured turn about with them, tells whether two processors
    # were to be had at all.
    measured = []
    for _ in range(5):
        reference, ours = parallelism(hash_blocks), parallelism(search)
        measured.append((round(reference, 2), round(ours, 2)))
        if ours > 1.25:
            return
    if all(reference < 1.5 for reference, _ in measured):
        pytest.skip(f"the machine gives no two free processors: {measured}")
    pytest.fail(f"(reference, searches) processor seconds per second: "
                f"{measured}")


def test_threads_sharing_a_speller_get_the_answers_of_one_thread(en_us):
    shared = velktrell.Speller(en_us)
    expected = [(shared.spell(w), shared.suggest(w), shared.analyse(w))
                for w in MISSPELLINGS]

    def ask(_):
        return [(shared.spell(w), shared.suggest(w), shared.analyse(w))
                for w in MISSPELLINGS * 2]

    for answers in run_threads(4, ask):
        assert answers == expected * 2
