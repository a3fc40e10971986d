/*
 * Turns what the bus did in a fault-free run into the list of faults to try. The recorder opens a
 * record at each selection, and later events of that target fill in its phases, byte counts and
 * CDB. Once that run is over, the records become points, each with a readable place, and a point
 * becomes a fault setup that strikes once. The order of the points follows the records and not the
 * order the kinds were asked for, so the same records and kinds give a shard the same runs.
 */
#include "batch/sweep_points.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace zintu {

using sim::FaultKind;
using sim::ScsiPhase;

namespace {

// Serves both directions, name to kind and kind to name. A new kind also needs a place in one of
// the three groups below, or it parses but gives no point, and in the message of
// parse_fault_kinds, which spells the names out.
struct KindName {
    FaultKind kind;
    const char* name;
};

// As a bus description's fault tables name them, in the order a sweep tries them.
constexpr KindName kind_names[] = {
    {FaultKind::busy, "busy"},         {FaultKind::no_answer, "no-answer"},
    {FaultKind::parity, "parity"},     {FaultKind::disconnect, "disconnect"},
    {FaultKind::bus_reset, "bus-reset"}, {FaultKind::medium_error, "medium-error"},
    {FaultKind::write_protect, "write-protect"},
};

// The group decides where a kind gets points: these once a selection, the next once for each
// distinct phase entered, the last once for a command whose CDB names blocks.
constexpr FaultKind selection_kinds[] = {FaultKind::busy, FaultKind::no_answer};
constexpr FaultKind phase_kinds[] = {FaultKind::parity, FaultKind::disconnect, FaultKind::bus_reset};
constexpr FaultKind block_kinds[] = {FaultKind::medium_error, FaultKind::write_protect};

struct Opcode {
    uint8_t code;
    const char* name;
    uint8_t lba_at, lba_bytes, count_at, count_bytes;  // where the blocks are; 0 bytes: moves none
};

// Offsets count from the opcode at byte 0: READ(10) has its block in bytes 2 to 5 and its count in
// bytes 7 and 8.
constexpr Opcode opcodes[] = {
    {0x00, "TEST UNIT READY", 0, 0, 0, 0}, {0x03, "REQUEST SENSE", 0, 0, 0, 0},
    {0x08, "READ(6)", 1, 3, 4, 1},         {0x0A, "WRITE(6)", 1, 3, 4, 1},
    {0x12, "INQUIRY", 0, 0, 0, 0},         {0x1A, "MODE SENSE(6)", 0, 0, 0, 0},
    {0x25, "READ CAPACITY(10)", 0, 0, 0, 0}, {0x28, "READ(10)", 2, 4, 7, 2},
    {0x2A, "WRITE(10)", 2, 4, 7, 2},       {0xA8, "READ(12)", 2, 4, 6, 4},
    {0xAA, "WRITE(12)", 2, 4, 6, 4},
};

// Indexed by the phase's value, so the order is that of the MSG, C/D and I/O lines read as a
// three-bit number: CMD is 2, MSG_IN is 7.
const char* const phase_names[] = {"DATA_OUT", "DATA_IN", "CMD", "STATUS", "RESERVED_OUT", "RESERVED_IN",
                                   "MSG_OUT", "MSG_IN"};

uint64_t big_endian(const std::vector<uint8_t>& bytes, size_t at, size_t count) {
    uint64_t value = 0;
    for (size_t k = 0; k < count; ++k) value = value << 8 | bytes[at + k];
    return value;
}

const Opcode* opcode_of(const CommandSeen& c) {
    if (c.cdb.empty()) return nullptr;
    for (const Opcode& o : opcodes)
        if (o.code == c.cdb[0]) return &o;
    return nullptr;
}

// The blocks a READ or WRITE names, when its CDB is whole and names any.
bool blocks_moved(const CommandSeen& c, uint64_t& first, uint64_t& last) {
    const Opcode* o = opcode_of(c);
    // The count ends after the block in each row that moves any, so a CDB long enough for the
    // count holds both; READ(10) needs 7 + 2 = 9 bytes here.
    if (o == nullptr || o->lba_bytes == 0 || c.cdb.size() < size_t(o->count_at + o->count_bytes)) return false;
    uint64_t lba = big_endian(c.cdb, o->lba_at, o->lba_bytes);
    uint64_t count = big_endian(c.cdb, o->count_at, o->count_bytes);
    if (o->lba_bytes == 3) {  // the six-byte CDBs: 21 bits of block, 0 blocks meaning 256
        // Bytes E0 00 10 give block 16: the top three bits are not part of the number.
        lba &= 0x1FFFFF;
        if (count == 0) count = 256;
    }
    // In the longer CDBs 0 means no transfer. Let through, it would put last below first, or wrap
    // it for block 0.
    if (count == 0) return false;
    first = lba;
    last = lba + count - 1;
    return true;
}

std::string command_words(const CommandSeen& c) {
    std::string words = "ID " + std::to_string(c.target) + " command " + std::to_string(c.number);
    if (const Opcode* o = opcode_of(c)) {
        words += std::string(" ") + o->name;
    } else if (!c.cdb.empty()) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02x", c.cdb[0]);
        words += std::string(" opcode ") + code;
    }
    if (uint64_t first = 0, last = 0; blocks_moved(c, first, last))
        words += first == last ? " block " + std::to_string(first)
                               : " blocks " + std::to_string(first) + "-" + std::to_string(last);
    return words;
}

bool wanted(const std::vector<FaultKind>& kinds, FaultKind kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

} // namespace

// The pointer goes into commands_, which the next selection may reallocate, so it holds only
// within the event at hand.
CommandSeen* BusRecorder::current(int target) {
    if (target < 0 || target > 7 || current_[size_t(target)] < 0) return nullptr;
    return &commands_[size_t(current_[size_t(target)])];
}

void BusRecorder::event(uint64_t, const sim::BusEvent& e) {
    using sim::BusEventKind;
    if (e.target < 0 || e.target > 7 || !(ids_ >> e.target & 1)) return;
    if (e.kind == BusEventKind::selection) {
        CommandSeen c;
        c.target = e.target;
        c.number = ++selections_[size_t(e.target)];
        current_[size_t(e.target)] = int(commands_.size());
        commands_.push_back(std::move(c));
        return;
    }
    CommandSeen* c = current(e.target);
    if (c == nullptr) return;
    if (e.kind == BusEventKind::selection_timeout) c->answered = false;
    if (e.kind == BusEventKind::phase) c->phases.push_back({e.phase, 0});
    // Bytes count only toward the phase last entered. The first command transfer with bytes
    // becomes the CDB; later ones just add to the count.
    if (e.kind == BusEventKind::transfer && !c->phases.empty() && c->phases.back().phase == e.phase) {
        c->phases.back().bytes += e.bytes.size();
        if (e.phase == ScsiPhase::command && c->cdb.empty()) c->cdb = e.bytes;
    }
}

const char* fault_kind_name(FaultKind kind) {
    for (const KindName& k : kind_names)
        if (k.kind == kind) return k.name;
    return "fault";
}

const std::vector<FaultKind>& all_fault_kinds() {
    static const std::vector<FaultKind> all = [] {
        std::vector<FaultKind> kinds;
        for (const KindName& k : kind_names) kinds.push_back(k.kind);
        return kinds;
    }();
    return all;
}

bool parse_fault_kinds(const std::string& text, std::vector<FaultKind>& kinds, std::string& why) {
    kinds.clear();
    size_t at = 0;
    // With <= an empty last name is still looked up, so "busy," and an empty text are refused.
    // "busy,parity" ends with at = 12, past its size of 11.
    while (at <= text.size()) {
        size_t end = std::min(text.find(',', at), text.size());
        std::string name = text.substr(at, end - at);
        const KindName* found = std::find_if(std::begin(kind_names), std::end(kind_names),
                                             [&](const KindName& k) { return name == k.name; });
        if (found == std::end(kind_names)) {
            why = "names '" + name + "', which is not a fault kind (busy, no-answer, parity, disconnect, bus-reset, "
                                     "medium-error, write-protect)";
            return false;
        }
        if (!wanted(kinds, found->kind)) kinds.push_back(found->kind);
        at = end + 1;
    }
    return true;
}

const char* sweep_phase_name(ScsiPhase phase) { return phase_names[size_t(phase) & 7]; }

// A READ(10) that went through CMD, DATA_IN, STATUS and MSG_IN gives 2 + 4 * 3 + 2 = 16 points
// when all kinds are wanted.
std::vector<SweepPoint> sweep_points(const std::vector<CommandSeen>& commands, const std::vector<FaultKind>& kinds) {
    std::vector<SweepPoint> points;
    for (const CommandSeen& c : commands) {
        SweepPoint base;
        base.target = c.target;
        base.command = c.number;
        std::string words = command_words(c);
        for (FaultKind kind : selection_kinds) {
            if (!wanted(kinds, kind)) continue;
            SweepPoint p = base;
            p.kind = kind;
            p.where = words + ", selection";
            points.push_back(p);
        }
        std::vector<ScsiPhase> seen;
        for (const PhaseSeen& phase : c.phases) {
            // A phase fault strikes at the first entry, so a second entry would only repeat the
            // point. The byte count in `where` is therefore the first entry's, not the command's
            // total.
            if (std::find(seen.begin(), seen.end(), phase.phase) != seen.end()) continue;
            seen.push_back(phase.phase);
            for (FaultKind kind : phase_kinds) {
                if (!wanted(kinds, kind)) continue;
                SweepPoint p = base;
                p.kind = kind;
                p.phase = phase.phase;
                p.where = words + ", " + sweep_phase_name(phase.phase) + " (" + std::to_string(phase.bytes) +
                          (phase.bytes == 1 ? " byte)" : " bytes)");
                points.push_back(p);
            }
        }
        uint64_t first = 0, last = 0;
        if (!blocks_moved(c, first, last)) continue;
        for (FaultKind kind : block_kinds) {
            if (!wanted(kinds, kind)) continue;
            SweepPoint p = base;
            p.kind = kind;
            p.first_lba = first;
            p.last_lba = last;
            p.where = words;
            points.push_back(p);
        }
    }
    return points;
}

// The target is not part of the result: the caller has to add it to the setup of point.target.
// Without a phase in the point, f.phase keeps its default.
sim::FaultSetup fault_at(const SweepPoint& point) {
    sim::FaultSetup f;
    f.kind = point.kind;
    f.at_command = point.command;
    f.times = 1;
    if (point.phase) f.phase = *point.phase;
    f.first_lba = point.first_lba;
    f.last_lba = point.last_lba;
    return f;
}

bool parse_shard(const std::string& text, Shard& shard, std::string& why) {
    why = "is not K/N: shard K of N, 1 <= K <= N <= 1000000";
    size_t slash = text.find('/');
    if (slash == std::string::npos) return false;
    auto number = [](const std::string& digits, unsigned long& out) {
        // Seven digits are enough for 1000000 and cannot overflow strtoul; the digit test keeps
        // out the signs and blanks strtoul would accept. "3/8" then takes runs 2, 10, 18 and so
        // on.
        if (digits.empty() || digits.size() > 7 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
        out = std::strtoul(digits.c_str(), nullptr, 10);
        return true;
    };
    unsigned long k = 0, n = 0;
    if (!number(text.substr(0, slash), k) || !number(text.substr(slash + 1), n) || k < 1 || n < 1 || k > n ||
        n > 1'000'000)
        return false;
    shard.index = unsigned(k);
    shard.count = unsigned(n);
    return true;
}

} // namespace zintu
