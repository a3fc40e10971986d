/*
 * Runs members side by side in forked children and hands their outcomes on in order. run_members
 * is the core and run_scripts a thin layer over it: the child runs its member, writes the outcome
 * as JSON to a temporary file and exits, and the parent waits, reads the file and rebuilds the
 * outcome. A member that cannot be started, dies or writes no usable JSON gets an outcome from
 * lost, so every member has one. expand_listings and available_cores help a caller to choose the
 * members and the number of jobs.
 */
#include "batch/suite_run.h"

#include <dirent.h>
#include <sched.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

#include "batch/json_report.h"
#include "platform/child_process.h"

namespace zintu {

namespace {

using Clock = std::chrono::steady_clock;

struct Child {
    size_t index = 0;
    std::FILE* outcome = nullptr;  // where the child writes its outcome
    Clock::time_point started;
};

bool is_folder(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A bare ".lis" does not count: at least one character must precede the ending.
bool is_listing_name(const char* name) {
    size_t n = std::strlen(name);
    return n > 4 && ::strcasecmp(name + n - 4, ".lis") == 0;
}

std::string read_all(std::FILE* file) {
    std::string text;
    // Parent and child share one file position across the fork, and the child's writes left it at
    // the end.
    std::rewind(file);
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    return text;
}

std::string how_it_ended(int wait_status) {
    if (WIFSIGNALED(wait_status)) return "was killed by signal " + std::to_string(WTERMSIG(wait_status));
    return "ended with status " + std::to_string(WEXITSTATUS(wait_status));
}

// In the child: the run, its outcome written, and out without the parent's exit work
// (but with its coverage counts, in a build that counts them).
[[noreturn]] void run_in_child(size_t index, const MemberRunner& run, std::FILE* to) {
    Clock::time_point started = Clock::now();
    ScriptOutcome outcome = run(index);
    outcome.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    // With the replace handler, bytes that are not valid UTF-8 become replacement characters; the
    // default handler would throw and lose the outcome.
    std::string text = outcome_to_json(outcome).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The flush is checked because a full disk may show only there. Status 1 then makes the parent
    // discard the file.
    bool written = std::fwrite(text.data(), 1, text.size(), to) == text.size() && std::fflush(to) == 0;
    end_child(written ? 0 : 1);
}

// A member whose run gave no outcome: reported as one that did not run, in every form.
ScriptOutcome lost(const std::string& name, const std::string& why) {
    BatchOptions script;
    script.listing = name;
    BatchResult result;
    result.status = batch_status::cannot_load;
    result.problems.push_back(why);
    result.summary = why;
    ScriptOutcome o;
    o.listing = name;
    o.status = result.status;
    o.summary = why;
    o.errors = "zintu-run: " + name + ": " + why + "\n";
    o.json = batch_result_json(script, result);
    return o;
}

} // namespace

nlohmann::ordered_json outcome_to_json(const ScriptOutcome& o) {
    return {{"listing", o.listing}, {"status", o.status},  {"summary", o.summary}, {"report", o.report},
            {"errors", o.errors},   {"json", o.json},       {"seconds", o.seconds}, {"coverage", o.coverage}};
}

// Expects an object, as run_members checks beforehand. Absent fields take defaults, and an absent
// status counts as cannot_load, not as success.
ScriptOutcome outcome_from_json(const nlohmann::ordered_json& j) {
    ScriptOutcome o;
    o.listing = j.value("listing", "");
    o.status = j.value("status", int(batch_status::cannot_load));
    o.summary = j.value("summary", "");
    o.report = j.value("report", "");
    o.errors = j.value("errors", "");
    if (j.contains("json")) o.json = j["json"];
    if (j.contains("coverage")) o.coverage = j["coverage"];
    o.seconds = j.value("seconds", 0.0);
    return o;
}

std::vector<ScriptOutcome> run_scripts(const std::vector<BatchOptions>& scripts, unsigned jobs,
                                       const ScriptRunner& run, const std::function<void(const ScriptOutcome&)>& done) {
    std::vector<std::string> names;
    for (const BatchOptions& script : scripts) names.push_back(script.listing);
    // The names keep the scripts' order, so a member's index is also its script's. The lambda's
    // references hold because run_members returns only after the last member.
    return run_members(names, jobs, [&](size_t index) { return run(scripts[index]); }, done);
}

std::vector<ScriptOutcome> run_members(const std::vector<std::string>& scripts, unsigned jobs, const MemberRunner& run,
                                       const std::function<void(const ScriptOutcome&)>& done) {
    std::vector<ScriptOutcome> outcomes(scripts.size());
    std::vector<bool> finished(scripts.size(), false);
    std::map<pid_t, Child> running;
    // next is the first member not yet started, reported the first not yet passed to done.
    size_t next = 0, reported = 0;
    // Stores an outcome, then reports as far as there is no gap. If member 2 ends first it waits;
    // once 0 and 1 have ended, done sees 0, 1, 2.
    auto finish = [&](size_t index, ScriptOutcome outcome) {
        outcomes[index] = std::move(outcome);
        finished[index] = true;
        while (reported < scripts.size() && finished[reported]) done(outcomes[reported++]);
    };
    std::fflush(nullptr);  // nothing buffered is written twice by a child
    while (reported < scripts.size()) {
        while (running.size() < std::max(jobs, 1u) && next < scripts.size()) {
            // Opened before the fork so that both processes hold the same file; it vanishes when
            // closed.
            std::FILE* file = std::tmpfile();
            pid_t pid = file != nullptr ? ::fork() : -1;
            if (pid == 0) {
                child_started();
                // Does not return, so the child never goes on with the parent's loop.
                run_in_child(next, run, file);
            }
            if (pid < 0) {
                if (file != nullptr) std::fclose(file);
                if (!running.empty()) break;  // wait for one to end, then try again
                // With no child running, waiting could free nothing, so the member is given up and
                // the loop moves on.
                finish(next, lost(scripts[next], std::string("cannot start its process: ") + std::strerror(errno)));
                ++next;
                continue;
            }
            running[pid] = Child{next++, file, Clock::now()};
        }
        // Every start failed, so there is nothing to wait for; the outer condition decides whether
        // to go on.
        if (running.empty()) continue;
        int wait_status = 0;
        pid_t pid = ::waitpid(-1, &wait_status, 0);
        if (pid < 0) {
            if (errno == EINTR) continue;
            // No child can be waited for any more. Giving all of them an outcome lets the outer
            // loop end.
            for (auto& [child_pid, child] : running) {
                std::fclose(child.outcome);
                finish(child.index, lost(scripts[child.index], "its process was lost"));
            }
            running.clear();
            continue;
        }
        auto found = running.find(pid);
        // A child that was not started here is passed over.
        if (found == running.end()) continue;
        // Copied first, because erasing the entry ends the iterator's life.
        Child child = found->second;
        running.erase(found);
        std::string text = read_all(child.outcome);
        std::fclose(child.outcome);
        // Without exceptions, an empty or cut-off text gives a discarded value, which is_object
        // refuses below.
        nlohmann::ordered_json j = nlohmann::ordered_json::parse(text, nullptr, false);
        if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0 && j.is_object())
            finish(child.index, outcome_from_json(j));
        else
            finish(child.index, lost(scripts[child.index], "its process " + how_it_ended(wait_status) + " before giving an outcome"));
    }
    return outcomes;
}

std::vector<std::string> expand_listings(const std::vector<std::string>& inputs, bool& any_folder) {
    std::vector<std::string> listings;
    any_folder = false;
    for (const std::string& input : inputs) {
        if (!is_folder(input)) {
            listings.push_back(input);
            continue;
        }
        // Set even when the folder holds no listing or cannot be opened; such a folder just adds
        // no names.
        any_folder = true;
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(input.c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                std::string path = input + (input.back() == '/' ? "" : "/") + entry->d_name;
                struct stat st;
                if (is_listing_name(entry->d_name) && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                    names.push_back(path);
            }
            ::closedir(dir);
        }
        // readdir promises no order. Only the names within one folder are sorted, by byte value,
        // so "B.LIS" comes before "a.lis"; the inputs keep their own order.
        std::sort(names.begin(), names.end());
        listings.insert(listings.end(), names.begin(), names.end());
    }
    return listings;
}

unsigned available_cores() {
    cpu_set_t set;
    // The affinity mask counts only the cores this process is allowed; the online count below is
    // the fallback when the mask cannot be read.
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(std::max(CPU_COUNT(&set), 1));
    long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? unsigned(n) : 1u;
}

} // namespace zintu
