"""Threads and the interpreter's lock: searches run without it, so other
threads run meanwhile and threads with a speller each search in parallel;
threads that share a speller take turns without disturbing one another."""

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


def test_threads_with_a_speller_each_search_in_parallel(en_us):
    processors = len(os.sched_getaffinity(0))
    if processors < 2:
        pytest.skip("needs two processors")
    spellers = [velktrell.Speller(en_us) for _ in range(2)]

    def search(i):
        # No time cutoff: the library's budget is the processor time of the
        # whole process, which two searching threads use up twice as fast.
        for _ in range(10):  # about a third of a second of searching
            for word in MISSPELLINGS:
                spellers[i].suggest(word, limit=None)

    # Holding the interpreter's lock, the two threads would take turns and
    # the process would use at most one processor; without it, about two,
    # when two are free.
    ratios = []
    for _ in range(3):
        wall, cpu = time.perf_counter(), time.process_time()
        run_threads(2, search)
        ratios.append((time.process_time() - cpu) / (time.perf_counter() - wall))
        if ratios[-1] > 1.4:
            return
    if os.getloadavg()[0] > processors - 1.5:
        pytest.skip(f"the machine is busy: processors per second {ratios}")
    pytest.fail(f"processor seconds per second {ratios}, never above 1.4")


def test_threads_sharing_a_speller_get_the_answers_of_one_thread(en_us):
    shared = velktrell.Speller(en_us)
    expected = [(shared.spell(w), shared.suggest(w), shared.analyse(w))
                for w in MISSPELLINGS]

    def ask(_):
        return [(shared.spell(w), shared.suggest(w), shared.analyse(w))
                for w in MISSPELLINGS * 2]

    for answers in run_threads(4, ask):
        assert answers == expected * 2
