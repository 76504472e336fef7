"""Shared pieces of the command-level benchmark scripts (bench/*_command.py):
the children's CPU time, the command line, and the report they print and
write for scripts/bench.sh (the JSON shape Google Benchmark writes, one
"median" aggregate per benchmark)."""
import argparse
import json
import resource
import statistics


def children_cpu_ns():
    """User + system CPU time of the waited-for child processes so far."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return int((usage.ru_utime + usage.ru_stime) * 1e9)


def arguments(doc, runs):
    """The options every command-level script takes."""
    parser = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--qmx", required=True, help="the qmx program")
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--runs", type=int, default=runs, help="runs per repetition")
    parser.add_argument("--out", help="JSON file for scripts/bench.sh")
    return parser.parse_args()


def report(times, project, anchor, args):
    """Prints the median CPU time of each benchmark in `times` (name -> list
    of ns) and the ratio project / anchor; writes the JSON with --out."""
    results = []
    width = max(len(name) for name in times)
    for name, values in times.items():
        median = statistics.median(values)
        print("%-*s %10.3f ms CPU (median of %d x %d runs)" % (width, name, median / 1e6, args.repetitions,
                                                                args.runs))
        results.append({"name": name + "_median", "run_name": name, "run_type": "aggregate",
                        "aggregate_name": "median", "cpu_time": median, "real_time": median, "time_unit": "ns"})
    print("ratio %.3f" % (statistics.median(times[project]) / statistics.median(times[anchor])))
    if args.out:
        with open(args.out, "w") as f:
            json.dump({"context": {"executable": args.qmx}, "benchmarks": results}, f, indent=1)
