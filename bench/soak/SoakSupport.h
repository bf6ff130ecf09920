#pragma once
// What the soak programs share: their command line (--short for the CI's
// form, --jobs N), shards run in processes of their own (the link's bridge
// list and remembered port are process-wide, so parallel runs need separate
// processes), tallies summed over the shards, and one line per figure with its
// target.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace soak {

// Named counts of a run, summed over its shards.
using Tally = std::map<std::string, long long>;

struct Args {
    bool full = true;
    int jobs = 1;
    std::uint32_t seed = 20261230u;
};

inline Args ParseArgs(int argc, char** argv, int defaultJobs = 6)
{
    Args a;
    a.jobs = defaultJobs;
    for (int i = 1; i < argc; ++i) {
        const std::string s = argv[i];
        if (s == "--short") {
            a.full = false;
        } else if (s == "--full") {
            a.full = true;
        } else if (s == "--jobs" && i + 1 < argc) {
            a.jobs = std::max(1, std::atoi(argv[++i]));
        } else if (s == "--seed" && i + 1 < argc) {
            a.seed = std::uint32_t(std::strtoul(argv[++i], nullptr, 10));
        } else {
            std::fprintf(stderr, "usage: %s [--short|--full] [--jobs N] [--seed N]\n", argv[0]);
            std::exit(2);
        }
    }
    return a;
}

// The share of `total` that shard `index` of `shards` runs.
inline long long ShareOf(long long total, int index, int shards)
{
    return total / shards + (index < total % shards ? 1 : 0);
}

// Runs work(shard) in `shards` child processes at once and sums what they
// return. A shard that crashes or returns no tally counts as "shard_failures".
inline Tally RunShards(int shards, const std::function<Tally(int shard)>& work)
{
    Tally sum;
#if defined(_WIN32)
    for (int i = 0; i < shards; ++i)
        for (const auto& [k, v] : work(i))
            sum[k] += v;
#else
    std::fflush(stdout);
    std::fflush(stderr);
    struct Child {
        pid_t pid;
        int fd;
    };
    std::vector<Child> children;
    for (int i = 0; i < shards; ++i) {
        int fds[2];
        if (pipe(fds) != 0) {
            sum["shard_failures"] += 1;
            continue;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const Tally t = work(i);
            std::string text;
            for (const auto& [k, v] : t)
                text += k + " " + std::to_string(v) + "\n";
            text += "end 0\n";
            const char* p = text.data();
            std::size_t left = text.size();
            while (left > 0) {
                const ssize_t n = write(fds[1], p, left);
                if (n <= 0)
                    break;
                p += n;
                left -= std::size_t(n);
            }
            close(fds[1]);
            std::fflush(stdout);
            std::fflush(stderr);
            _exit(0);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            sum["shard_failures"] += 1;
            continue;
        }
        children.push_back({pid, fds[0]});
    }
    for (const Child& c : children) {
        std::string text;
        char buf[4096];
        for (;;) {
            const ssize_t n = read(c.fd, buf, sizeof buf);
            if (n <= 0)
                break;
            text.append(buf, std::size_t(n));
        }
        close(c.fd);
        int status = 0;
        waitpid(c.pid, &status, 0);
        bool ended = false;
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t eol = text.find('\n', pos);
            const std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
            pos = eol == std::string::npos ? text.size() : eol + 1;
            const std::size_t space = line.rfind(' ');
            if (space == std::string::npos)
                continue;
            const std::string key = line.substr(0, space);
            if (key == "end") {
                ended = true;
                continue;
            }
            sum[key] += std::atoll(line.c_str() + space + 1);
        }
        if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            sum["shard_failures"] += 1;
    }
#endif
    return sum;
}

// Prints one figure: "name=value target=<=max extra... ok|MISSED" and
// returns whether it kept its target (at most `max`).
inline bool Figure(const std::string& name, long long value, long long max, const std::string& extra = {})
{
    const bool ok = value <= max;
    std::printf("%s=%lld target<=%lld%s%s %s\n", name.c_str(), value, max, extra.empty() ? "" : " ", extra.c_str(),
                ok ? "ok" : "MISSED");
    std::fflush(stdout);
    return ok;
}

// " key=value" for each key of the tally named, in that order.
inline std::string Fields(const Tally& t, const std::vector<std::string>& keys)
{
    std::string out;
    for (const std::string& k : keys) {
        const auto it = t.find(k);
        if (!out.empty())
            out += ' ';
        out += k + "=" + std::to_string(it == t.end() ? 0 : it->second);
    }
    return out;
}

inline long long Get(const Tally& t, const std::string& key)
{
    const auto it = t.find(key);
    return it == t.end() ? 0 : it->second;
}

}  // namespace soak
