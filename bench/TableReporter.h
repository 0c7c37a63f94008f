// The console output of Google Benchmark, and at the end
// docs/performance.md's first table: per operation and host the median over the
// repetitions of the component's time per call, the bare host time and their
// ratio, and the most allocations per call seen in any repetition; then the
// targets, each met or missed.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// Gathers the repetitions of each benchmark while they run and turns them into tables and a
// verdict afterwards. ReportRuns files the counters of a repetition in the row of its benchmark
// and still passes the runs on to the console. Finish reads those rows, so it belongs after the
// last run. The benchmark's name ties the parts together: the text after its last slash is the
// host, the rest is the operation, and the fixed targets look rows up by the full name.
class CTableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Aggregate runs (mean, median and so on) are left out: the medians here are taken
            // over the raw repetitions, and an aggregate would count as one more of them.
            if (r.run_type != Run::RT_Iteration) continue;
            const std::string name = r.run_name.function_name;
            // The reference holds only until the next call of Find, which may grow m_rows and move
            // the rows.
            Row& row = Find(name);
            // One failed repetition turns the whole row into an error row, even if others gave
            // values; a later message replaces an earlier one.
            if (r.error_occurred) {
                row.error = r.error_message;
                continue;
            }
            // -1 marks a counter that the benchmark did not set. Finish relies on the sign to
            // leave rows without work_ns out of the second table.
            auto get = [&](const char* key) {
                auto it = r.counters.find(key);
                return it == r.counters.end() ? -1.0 : it->second.value;
            };
            row.op.push_back(get("op_ns"));
            row.bare.push_back(get("bare_ns"));
            row.ratio.push_back(get("ratio"));
            row.work.push_back(get("work_ns"));
            row.ratioWork.push_back(get("ratio_work"));
            row.allocs = std::max(row.allocs, get("allocs"));
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints the table and the targets (and writes the table to path if given);
    // true when no target was missed.
    bool Finish(const std::string& path) {
        std::ostringstream t;
        t << "| operation | host | component (ns/call) | bare host work (ns/call) | ratio | allocations/call |\n";
        t << "|---|---|---:|---:|---:|---:|\n";
        bool bAnyWork = false;
        for (const Row& r : m_rows) {
            const std::string op = Operation(r.name), host = Host(r.name);
            if (!r.error.empty()) {
                t << "| " << op << " | " << host << " | error: " << r.error << " | | | |\n";
                continue;
            }
            if (r.op.empty()) continue;
            // The ratio is the median of the repetitions' own ratios, not the quotient of the two
            // medians beside it: ratios of 2, 3 and 2 give 2.00 even where the printed times
            // divide to 2.4.
            t << "| " << op << " | " << host << " | " << Fixed(Median(r.op), 1) << " | " << Fixed(Median(r.bare), 1) << " | "
              << Fixed(Median(r.ratio), 2) << " | " << Fixed(r.allocs, r.allocs == 0.0 ? 0 : 3) << " |\n";
            bAnyWork = bAnyWork || Median(r.work) >= 0.0;
        }
        if (bAnyWork) {
            t << "\nTicks against the service's work alone (the mean and the client calls, without the timer message):\n\n";
            t << "| operation | host | component (ns/call) | mean + clients (ns/call) | ratio |\n";
            t << "|---|---|---:|---:|---:|\n";
            for (const Row& r : m_rows) {
                if (!r.error.empty() || r.op.empty() || Median(r.work) < 0.0) continue;
                t << "| " << Operation(r.name) << " | " << Host(r.name) << " | " << Fixed(Median(r.op), 1) << " | "
                  << Fixed(Median(r.work), 1) << " | " << Fixed(Median(r.ratioWork), 2) << " |\n";
            }
        }

        std::ostringstream g;
        bool bOk = true;
        // A benchmark that did not run, for instance because of a filter, is passed over and
        // counts as neither met nor missed. The unrounded median is compared, so 1.1004 against
        // 1.10 prints as 1.100 and is still MISSED.
        auto ratioAtMost = [&](const std::string& name, double limit) {
            const Row* r = Get(name);
            if (!r || r->op.empty()) return;
            const double v = Median(r->ratio);
            const bool met = v <= limit;
            // One miss keeps bOk false, while the targets after it are still checked and printed.
            bOk = bOk && met;
            g << (met ? "met   " : "MISSED") << "  ratio " << name << " = " << Fixed(v, 3) << " (at most " << Fixed(limit, 2) << ")\n";
        };
        ratioAtMost("Examine/reference", 1.10);
        ratioAtMost("Pan/reference", 1.10);
        ratioAtMost("Zoom/reference", 1.10);
        ratioAtMost("FrameEnd/null", 2.0);
        ratioAtMost("Tick/sinks:1/null", 2.0);
        ratioAtMost("Advance/transition frame/reference", 1.10);
        // The frame clock's frame with nothing moving: a host calls it every frame.
        if (const Row* r = Get("Advance/idle/null"); r && !r->op.empty()) {
            const double v = Median(r->op);
            const bool met = v <= 10.0;
            bOk = bOk && met;
            g << (met ? "met   " : "MISSED") << "  time Advance/idle/null = " << Fixed(v, 1) << " ns (at most 10)\n";
        }
        for (const Row& r : m_rows) {
            // Only rows whose name ends in /null have an allocation target; failed rows are left
            // to the loop below.
            if (Host(r.name) != "null" || r.op.empty() || !r.error.empty()) continue;
            const std::string op = Operation(r.name);
            if (op == "RayIntersect" || op == "Transition") continue;  // no allocation target
            const bool met = r.allocs == 0.0;
            bOk = bOk && met;
            g << (met ? "met   " : "MISSED") << "  allocations " << r.name << " = " << Fixed(r.allocs, 3) << " (0)\n";
        }
        // An error fails the run even for a benchmark that has no target.
        for (const Row& r : m_rows) {
            if (!r.error.empty()) {
                bOk = false;
                g << "FAILED  " << r.name << ": " << r.error << "\n";
            }
        }

        std::printf("\n%s\nTargets:\n%s", t.str().c_str(), g.str().c_str());
        std::fflush(stdout);
        // Only the tables go to the file; the targets appear on the console alone.
        if (!path.empty()) {
            std::ofstream f(path);
            f << t.str();
        }
        return bOk;
    }

private:
    struct Row {
        std::string name;
        std::vector<double> op, bare, ratio, work, ratioWork;
        double allocs = 0.0;
        std::string error;
    };

    // A new name is appended, so the tables list the benchmarks in the order in which they first
    // reported.
    Row& Find(const std::string& name) {
        for (Row& r : m_rows)
            if (r.name == name) return r;
        m_rows.push_back(Row{name, {}, {}, {}, {}, {}, 0.0, {}});
        return m_rows.back();
    }
    const Row* Get(const std::string& name) const {
        for (const Row& r : m_rows)
            if (r.name == name) return &r;
        return nullptr;
    }

    // Works on a copy, because sorting must not reorder the row's repetitions. An even count
    // averages the middle two: 4, 1, 10, 2 sorts to 1, 2, 4, 10 and gives 3. No values give -1,
    // the same mark as a missing counter.
    static double Median(std::vector<double> v) {
        if (v.empty()) return -1.0;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    }
    static std::string Fixed(double v, int digits) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", digits, v);
        return buf;
    }
    // "Tick/sinks:1/null" -> "Tick, sinks:1" and "null".
    static std::string Operation(const std::string& name) {
        std::string op = name.substr(0, name.rfind('/'));
        // "Tick/sinks:1/null" has become "Tick/sinks:1" by now, and ends as "Tick sinks:1".
        std::replace(op.begin(), op.end(), '/', ' ');
        return op;
    }
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is returned.
    static std::string Host(const std::string& name) { return name.substr(name.rfind('/') + 1); }

    std::vector<Row> m_rows;
};

}  // namespace bench
