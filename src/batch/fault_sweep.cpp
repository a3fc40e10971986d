/*
 * Runs a script once without faults while recording its bus commands, works out from them the
 * points where a fault can be put, then runs the script again for each chosen point with that one
 * fault. The fault-free run must succeed first, because its data is what the other runs are
 * compared with. The faulted runs go through run_members: the child judges its own run and packs
 * the verdict into the outcome's JSON, and the parent unpacks it. Disk images are copied for each
 * run into a scratch folder that lasts as long as the sweep.
 */
#include "batch/fault_sweep.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "sim/scsi/bus_description.h"

namespace zintu {

namespace {

using Clock = std::chrono::steady_clock;

struct OutcomeName {
    SweepOutcome outcome;
    const char* name;
};

// Read in both directions: the child writes the name into its JSON and the parent looks the
// outcome up by it, so names must be unique and a new outcome needs a row here.
constexpr OutcomeName outcome_names[] = {
    {SweepOutcome::recovered, "recovered"}, {SweepOutcome::failed_cleanly, "failed cleanly"},
    {SweepOutcome::hung, "hung"},           {SweepOutcome::data_differs, "data differs"},
    {SweepOutcome::host_failed, "host failed"}, {SweepOutcome::not_run, "not run"},
};

SweepOutcome outcome_named(const std::string& name) {
    for (const OutcomeName& o : outcome_names)
        if (name == o.name) return o.outcome;
    // A name not in the table counts as a run that did not happen, which fails the sweep.
    return SweepOutcome::not_run;
}

// The folder the runs' disk image copies go in, removed with everything in it at the
// end; none when no target has an image.
class ScratchFolder {
public:
    // With no image among the targets nothing is created: path() is empty and failed() is false,
    // so an empty path alone is no sign of failure.
    explicit ScratchFolder(const sim::BusDescription& bus) {
        bool images = false;
        for (const sim::TargetSetup& t : bus.targets) images = images || !t.image.empty();
        if (!images) return;
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zintu-sweep-XXXXXX";
        // mkdtemp writes the real name over the X's in the string itself. path_ is set only on
        // success, so the destructor removes only a folder made here.
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
        else failed_ = true;
    }
    ~ScratchFolder() {
        if (path_.empty()) return;
        // The error_code form reports a failed removal without throwing, which a destructor must
        // not do.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }
    bool failed() const { return failed_; }

private:
    std::string path_;
    bool failed_ = false;
};

// The image copies of one run, removed when it ends.
class ImageCopies {
public:
    ~ImageCopies() {
        for (const std::string& name : made_) {
            std::error_code ignored;
            std::filesystem::remove(name, ignored);
        }
    }
    // Points each target with an image at a copy of it in `folder`, named from `tag`;
    // false, with why, when one cannot be made.
    bool make(sim::BusDescription& bus, const std::string& folder, const std::string& tag, std::string& why) {
        // On failure the targets already handled point at copies that go away with this object, so
        // the caller must drop the bus description too.
        for (sim::TargetSetup& t : bus.targets) {
            if (t.image.empty()) continue;
            // Tag "run3" and target 2 give "run3-id2.img"; tags must differ between runs that may
            // overlap.
            std::string copy = folder + "/" + tag + "-id" + std::to_string(t.id) + ".img";
            std::error_code error;
            std::filesystem::copy_file(t.image, copy, std::filesystem::copy_options::overwrite_existing, error);
            if (error) {
                why = "the disk image " + t.image + " cannot be copied for the run: " + error.message();
                return false;
            }
            made_.push_back(copy);
            t.image = copy;
        }
        return true;
    }

private:
    std::vector<std::string> made_;
};

// One run on its own copies of the disk images.
MemberRun run_on_copies(const SweepOptions& options, const BatchOptions& run, sim::BusDescription bus,
                        const std::string& folder, const std::string& tag, sim::BusMonitor* monitor,
                        const FinalData* compare_with) {
    // Lives until the function returns, so the copies exist for the whole of run_member. `bus`
    // came by value, so the caller's description keeps naming the original images.
    ImageCopies copies;
    std::string why;
    if (!copies.make(bus, folder, tag, why)) {
        MemberRun lost;
        lost.outcome.listing = run.listing;
        lost.outcome.summary = why;
        lost.outcome.errors = "zintu-run: " + why + "\n";
        return lost;
    }
    return options.run_member(run, bus, monitor, compare_with);
}

// The order of the tests matters: the plain "not success" test comes after the more particular
// ends, or a host failure would pass as a clean one. Differing data is looked at only for a run
// that otherwise succeeded.
SweepOutcome judge(const MemberRun& run, const std::string& differs) {
    if (run.end == RunEnd::instruction_limit || run.end == RunEnd::time_limit) return SweepOutcome::hung;
    if (run.end == RunEnd::not_run) return SweepOutcome::not_run;
    if (run.outcome.status == batch_status::host_failed) return SweepOutcome::host_failed;
    if (run.outcome.status != batch_status::success) return SweepOutcome::failed_cleanly;
    return differs.empty() ? SweepOutcome::recovered : SweepOutcome::data_differs;
}

// In the child: the run with its fault, judged against the fault-free run, whose data
// the child has from its parent. The judgement rides in the outcome's JSON.
ScriptOutcome run_with_fault(const SweepOptions& options, const sim::BusDescription& bus, const SweepPoint& point,
                             size_t index, const FinalData& fault_free, const std::string& scratch) {
    // The fault goes into a copy, on the target whose id the point names; the description passed
    // in has had its own faults cleared.
    sim::BusDescription faulted = bus;
    for (sim::TargetSetup& t : faulted.targets)
        if (t.id == point.target) t.faults.push_back(fault_at(point));
    // `index` is the point's place in the full list, so it is unique within the sweep and so are
    // the image names made from it.
    MemberRun run = run_on_copies(options, options.run, std::move(faulted), scratch, "run" + std::to_string(index),
                                  nullptr, &fault_free);
    const std::string& differs = run.differs;
    SweepOutcome outcome = judge(run, differs);
    // The run's own JSON moves one level down, under "run"; sweep_run_from lifts it back up.
    nlohmann::ordered_json json{{"outcome", sweep_outcome_name(outcome)}, {"differs", differs}, {"run", run.outcome.json}};
    run.outcome.json = std::move(json);
    if (!run.ended.empty()) run.outcome.summary = run.ended;
    return run.outcome;
}

SweepRun sweep_run_from(const ScriptOutcome& child, const std::string& listing, size_t index, const SweepPoint& point) {
    SweepRun r;
    r.index = index;
    r.point = point;
    r.run = child;
    // Set to the script's own name whatever the child's outcome carries, since the names given to
    // run_members have the fault appended.
    r.run.listing = listing;
    // A child that left no verdict keeps SweepRun's default outcome, and its JSON stays as
    // received.
    if (child.json.is_object() && child.json.contains("outcome")) {
        r.outcome = outcome_named(child.json.value("outcome", ""));
        r.differs = child.json.value("differs", "");
        r.run.json = child.json.contains("run") ? child.json["run"] : nlohmann::ordered_json();
    }
    return r;
}

// Faults already in the bus file would otherwise act in the fault-free run and add to the one
// under test.
sim::BusDescription without_faults(sim::BusDescription bus) {
    for (sim::TargetSetup& t : bus.targets) t.faults.clear();
    return bus;
}

uint8_t target_ids(const sim::BusDescription& bus) {
    uint8_t ids = 0;
    // One bit per id: targets 0 and 3 give 0x01 | 0x08 = 0x09.
    for (const sim::TargetSetup& t : bus.targets) ids |= uint8_t(1u << (t.id & 7));
    return ids;
}

bool sweep_failed(const SweepRun& r) {
    // A clean failure is an accepted answer to a fault; the other outcomes but recovery fail the
    // sweep.
    return r.outcome != SweepOutcome::recovered && r.outcome != SweepOutcome::failed_cleanly;
}

} // namespace

const char* sweep_outcome_name(SweepOutcome outcome) {
    for (const OutcomeName& o : outcome_names)
        if (o.outcome == outcome) return o.name;
    return "not run";
}

SweepResult run_fault_sweep(const SweepOptions& options, const SweepListener& listener, std::FILE* err) {
    Clock::time_point started = Clock::now();
    SweepResult result;
    std::string why;
    std::optional<sim::BusDescription> described = sim::read_bus_description(options.bus_file, why);
    if (!described) {
        result.problem = why;
        std::fprintf(err, "zintu-run: %s\n", why.c_str());
        return result;
    }
    sim::BusDescription bus = without_faults(*described);
    // Must outlive run_members, whose runs put their copies in it; each return from here on
    // removes it.
    ScratchFolder scratch(bus);
    if (scratch.failed()) {
        result.problem = "no folder for the disk image copies can be made";
        std::fprintf(err, "zintu-run: %s\n", result.problem.c_str());
        return result;
    }

    BatchOptions run = options.run;
    // Neither the fault-free run nor the faulted ones report an earlier state or send trace notes;
    // `each` hands these same settings to the children.
    run.back = 0;
    run.trace_note = nullptr;
    SweepOptions each = options;
    each.run = run;
    // Passed as monitor to the fault-free run only; the commands it gathers are what the points
    // are made from.
    BusRecorder recorder(target_ids(bus));
    MemberRun fault_free = run_on_copies(options, run, bus, scratch.path(), "fault-free", &recorder, nullptr);
    std::fputs(fault_free.outcome.errors.c_str(), err);
    result.fault_free = fault_free.outcome;
    if (fault_free.outcome.status != batch_status::success) {
        // A script that never started keeps its own status, such as 3 for a listing that cannot be
        // loaded; one that ran and failed gives 1, even if it ended at a limit.
        result.status = fault_free.end == RunEnd::not_run ? fault_free.outcome.status : batch_status::other_stop;
        result.problem = "the fault-free run does not pass (" + fault_free.outcome.summary +
                         "): a sweep needs one that does";
        std::fprintf(err, "zintu-run: %s: %s\n", run.listing.c_str(), result.problem.c_str());
        return result;
    }

    std::vector<SweepPoint> all = sweep_points(recorder.commands(), options.kinds);
    // Counts the points of the whole sweep, including those that fall to other shards.
    result.points = all.size();
    std::vector<size_t> mine;
    for (size_t k = 0; k < all.size(); ++k)
        if (options.shard.takes(k)) mine.push_back(k);
    std::vector<SweepPoint> points;
    std::vector<std::string> names;
    // points, names and mine stay parallel: entry n of each describes the same run.
    for (size_t k : mine) {
        points.push_back(all[k]);
        names.push_back(run.listing + ": " + fault_kind_name(all[k].kind) + " at " + all[k].where);
    }
    if (listener.started) listener.started(result, points);
    size_t next = 0;
    run_members(
        names, options.jobs,
        [&](size_t n) { return run_with_fault(each, bus, points[n], mine[n], fault_free.data, scratch.path()); },
        [&](const ScriptOutcome& child) {
            // The report carries no index, so the nth one is taken to belong to name n;
            // run_members has to report in the order of the names.
            size_t n = next++;
            result.runs.push_back(sweep_run_from(child, run.listing, mine[n], points[n]));
            if (listener.done) listener.done(result.runs.back());
        });
    // A shard that got no points has no failed run and so ends in success.
    bool failed = std::any_of(result.runs.begin(), result.runs.end(), sweep_failed);
    result.status = failed ? batch_status::other_stop : batch_status::success;
    result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return result;
}

bool shard_from_environment(Shard& shard, bool& given, std::string& why) {
    const char* total = std::getenv("TEST_TOTAL_SHARDS");
    const char* index = std::getenv("TEST_SHARD_INDEX");
    given = total != nullptr && index != nullptr && *total != '\0' && *index != '\0';
    // Without both variables this is no error: `shard` is left untouched and `given` says so.
    if (!given) return true;
    std::string digits = index;
    // At most seven digits, so the conversion and the + 1 below cannot overflow, and signs or
    // blanks are refused.
    bool number = !digits.empty() && digits.size() < 8 && digits.find_first_not_of("0123456789") == std::string::npos;
    // The variable counts from 0 and parse_shard from 1: index 2 of 5 becomes "3/5".
    if (!number || !parse_shard(std::to_string(std::strtoul(index, nullptr, 10) + 1) + "/" + total, shard, why)) {
        why = "TEST_SHARD_INDEX=" + std::string(index) + " and TEST_TOTAL_SHARDS=" + total +
              " are not a shard: an index from 0 below a total from 1";
        return false;
    }
    // Opening for append creates the file without emptying one that exists; its presence tells the
    // test runner that sharding is honoured, so it is touched only once the shard has been
    // accepted.
    if (const char* status = std::getenv("TEST_SHARD_STATUS_FILE"); status != nullptr && *status != '\0')
        if (std::FILE* f = std::fopen(status, "a")) std::fclose(f);
    return true;
}

} // namespace zintu
