/*
 * Turns the TOML text of a bus description into a BusDescription, checking names, types and ranges
 * on the way. read_description walks the targets, read_target fills one TargetSetup and read_fault
 * one FaultSetup, all reading their keys through a Table that knows which keys are allowed. A key
 * that is absent leaves the setup's default in place. A bad value goes to refuse with the TOML
 * node it came from, and the code after such a call counts on it not returning.
 */
#include "sim/scsi/bus_description.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <set>
#include <sstream>
#include <string_view>

#include "sim/scsi/toml_reading.h"

namespace zintu::sim {

namespace {

// One TOML table whose keys are checked against what it allows.
class Table {
public:
    // A key outside the list is refused on construction, so a misspelt name is an error and not a
    // silently kept default. The table is held by reference and must outlive this object.
    Table(const toml::table& table, std::string name, std::initializer_list<std::string_view> keys)
        : table_(table), name_(std::move(name)) {
        refuse_unknown_keys(table, name_, keys);
    }

    const toml::node* find(std::string_view key) const { return table_.get(key); }
    const toml::table& table() const { return table_; }
    // The full name for messages: "id" in "target" becomes "target.id", and at the top level,
    // where the name is empty, the key stands alone.
    std::string key(std::string_view key) const { return name_.empty() ? std::string(key) : name_ + "." + std::string(key); }

    template <typename Int>
    void integer(std::string_view k, Int& out, int64_t low, int64_t high) const {
        const toml::node* n = find(k);
        if (n == nullptr) return;
        // value_exact converts nothing, so 3.0, "3" and true are all refused as whole numbers. The
        // range is checked on the 64-bit value, before the cast to a narrower Int could cut it.
        std::optional<int64_t> v = n->value_exact<int64_t>();
        if (!v || *v < low || *v > high)
            refuse(*n, key(k) + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
        out = Int(*v);
    }

    void boolean(std::string_view k, bool& out) const {
        const toml::node* n = find(k);
        if (n == nullptr) return;
        std::optional<bool> v = n->value_exact<bool>();
        if (!v) refuse(*n, key(k) + " must be true or false");
        out = *v;
    }

    void text(std::string_view k, std::string& out, size_t longest) const {
        const toml::node* n = find(k);
        if (n == nullptr) return;
        std::optional<std::string> v = n->value_exact<std::string>();
        // Bytes of a UTF-8 character fail this whether char is signed or not: they are either
        // negative or above 0x7E. An empty text passes.
        bool printable = v && std::all_of(v->begin(), v->end(), [](char c) { return c >= 0x20 && c < 0x7F; });
        if (!v || !printable || v->size() > longest)
            refuse(*n, key(k) + " must be a text of printable ASCII, at most " + std::to_string(longest) +
                           " characters");
        out = *v;
    }

    template <typename Enum>
    void choice(std::string_view k, Enum& out, std::initializer_list<std::pair<std::string_view, Enum>> choices) const {
        const toml::node* n = find(k);
        if (n == nullptr) return;
        std::optional<std::string> v = n->value_exact<std::string>();
        // The word must match exactly, capitals included. A value that is not a string matches
        // nothing and falls through to the refusal.
        for (auto& [word, value] : choices)
            if (v && *v == word) {
                out = value;
                return;
            }
        std::vector<std::string_view> words;
        for (auto& c : choices) words.push_back(c.first);
        // The wrong word is quoted only if the value was a string at all.
        refuse(*n, key(k) + " must be one of " + word_list(words, true) + (v ? " (not \"" + *v + "\")" : ""));
    }

private:
    const toml::table& table_;
    std::string name_;
};

// Two words stand for the command phase, CMD and COMMAND. The list does not own its elements, but
// at namespace scope their array lives as long as the list.
const std::initializer_list<std::pair<std::string_view, ScsiPhase>> phase_names = {
    {"DATA_OUT", ScsiPhase::data_out}, {"DATA_IN", ScsiPhase::data_in}, {"CMD", ScsiPhase::command},
    {"COMMAND", ScsiPhase::command},   {"STATUS", ScsiPhase::status},   {"MSG_OUT", ScsiPhase::message_out},
    {"MSG_IN", ScsiPhase::message_in}};

FaultSetup read_fault(const toml::table& t) {
    Table f(t, "target.fault", {"kind", "at_command", "at_time_us", "times", "phase", "byte", "lba", "opcode",
                                     "after_blocks"});
    FaultSetup fault;
    // The one key a fault cannot do without. The others have defaults, apart from lba for a medium
    // error.
    if (f.find("kind") == nullptr) refuse(t, "target.fault needs a kind");
    f.choice<FaultKind>("kind", fault.kind,
                        {{"busy", FaultKind::busy}, {"no-answer", FaultKind::no_answer}, {"parity", FaultKind::parity},
                         {"disconnect", FaultKind::disconnect}, {"bus-reset", FaultKind::bus_reset},
                         {"medium-error", FaultKind::medium_error}, {"write-protect", FaultKind::write_protect},
                         {"not-ready", FaultKind::not_ready},
                         {"reselect-no-identify", FaultKind::reselect_no_identify},
                         {"reselect-wrong-lun", FaultKind::reselect_wrong_lun},
                         {"reselect-wrong-tag", FaultKind::reselect_wrong_tag},
                         {"transfer-error", FaultKind::transfer_error}});
    if (f.find("at_command") != nullptr && f.find("at_time_us") != nullptr)
        refuse(*f.find("at_time_us"), "target.fault takes at_command or at_time_us, not both");
    f.integer("at_command", fault.at_command, 1, 1'000'000'000);
    // Presence of the key is what makes the fault go by time, so an at_time_us of 0 is a real time
    // and not the same as leaving it out.
    if (f.find("at_time_us") != nullptr) {
        fault.by_time = true;
        f.integer("at_time_us", fault.at_time_us, 0, int64_t(1) << 50);
    }
    f.integer("times", fault.times, 1, 1'000'000'000);
    // A different default for a bus reset. It must be set before the phase is read, or it would
    // overwrite what the file says.
    if (fault.kind == FaultKind::bus_reset) fault.phase = ScsiPhase::command;
    f.choice<ScsiPhase>("phase", fault.phase, phase_names);
    f.integer("byte", fault.byte, 1, 1'000'000'000);
    f.integer("opcode", fault.opcode, 0, 255);
    f.integer("after_blocks", fault.after_blocks, 0, 1'000'000'000);
    if (const toml::node* n = f.find("lba")) {
        const toml::array* range = n->as_array();
        // Gives no value when lba is not an array, is too short or holds something other than an
        // integer there, so the one test below covers all these cases.
        auto bound = [&](size_t k) { return range != nullptr && range->size() > k ? (*range)[k].value_exact<int64_t>() : std::nullopt; };
        // A single number stands for a range of one block: [5] gives first and last 5. [5, 9]
        // covers five blocks, both ends included, and [9, 5] is refused.
        std::optional<int64_t> first = bound(0), last = range != nullptr && range->size() == 1 ? bound(0) : bound(1);
        if (range == nullptr || range->size() < 1 || range->size() > 2 || !first || !last || *first < 0 ||
            *last < *first)
            refuse(*n, "target.fault.lba must be [first, last]: two block numbers, the first not above the last");
        fault.first_lba = uint64_t(*first);
        fault.last_lba = uint64_t(*last);
        // For a medium error the range is required. For the other kinds it is optional and narrows
        // the fault to commands on those blocks.
        fault.by_blocks = fault.kind != FaultKind::medium_error;
    } else if (fault.kind == FaultKind::medium_error) {
        refuse(t, "a medium-error target.fault needs lba = [first, last]");
    }
    bool at_selection = fault.kind == FaultKind::busy || fault.kind == FaultKind::no_answer;
    // A negative opcode means that none was given, as 0 is a valid opcode.
    if (at_selection && (fault.opcode >= 0 || fault.by_blocks))
        refuse(t, "a busy or no-answer target.fault answers the selection, before any command: "
                  "opcode and lba cannot keep it to one");
    return fault;
}

// The blocks the target's disk holds: an existing image keeps its own size.
uint64_t disk_blocks(const TargetSetup& s) {
    struct stat st;
    // The image counts only if it is a regular file with at least one whole block. Anything else,
    // a missing file included, falls back to the configured number of blocks.
    if (!s.image.empty() && ::stat(s.image.c_str(), &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) >= s.block_size)
        return uint64_t(st.st_size) / s.block_size;
    return s.blocks;
}

TargetSetup read_target(const toml::table& t, const std::string& folder, const std::string& name) {
    Table r(t, "target",
            {"id", "image", "blocks", "block_size", "read_only", "vendor", "product", "revision", "disconnect",
             "disconnect_blocks", "reselect_delay_us", "restore_pointers", "sdtr", "sdtr_period", "sdtr_offset",
             "tagged", "queue_depth", "tag_order", "unit_attention", "reject_identify", "start_sdtr", "fault"});
    TargetSetup s;
    if (r.find("id") == nullptr) refuse(t, "target needs an id, from 0 to 7");
    r.integer("id", s.id, 0, 7);
    r.text("image", s.image, 4096);
    // A relative image path is taken from the folder of the description file, not from the working
    // directory: "disk.img" named in "cfg/bus.toml" becomes "cfg/disk.img".
    if (!s.image.empty() && s.image[0] != '/' && !folder.empty()) s.image = folder + "/" + s.image;
    // The file and line that named the image, such as "bus.toml:12". It is left alone when the
    // file names none.
    if (const toml::node* image = r.find("image")) s.image_origin = name + ":" + std::to_string(line_of(*image));
    r.integer("blocks", s.blocks, 1, int64_t(1) << 32);
    r.integer("block_size", s.block_size, 256, 4096);
    // A single set bit means a power of two: 768 is within the range but is 512 + 256, so it is
    // refused. The dereference below needs the key to be present, so the default block size must
    // itself be a power of two.
    if (std::popcount(s.block_size) != 1)
        refuse(*r.find("block_size"), "target.block_size must be 256, 512, 1024, 2048 or 4096");
    r.boolean("read_only", s.read_only);
    // The limits 8, 16 and 4 are the widths of these fields in SCSI INQUIRY data.
    r.text("vendor", s.vendor, 8);
    r.text("product", s.product, 16);
    r.text("revision", s.revision, 4);
    r.choice<DisconnectWhen>("disconnect", s.disconnect,
                             {{"never", DisconnectWhen::never}, {"after-command", DisconnectWhen::after_command},
                              {"during-data", DisconnectWhen::during_data}, {"both", DisconnectWhen::both}});
    r.integer("disconnect_blocks", s.disconnect_blocks, 1, 65535);
    r.integer("reselect_delay_us", s.reselect_delay_us, 0, 60'000'000);
    r.boolean("restore_pointers", s.restore_pointers);
    r.choice<SdtrAnswer>("sdtr", s.sdtr, {{"agree", SdtrAnswer::agree}, {"async", SdtrAnswer::async},
                                          {"reject", SdtrAnswer::reject}});
    r.integer("sdtr_period", s.sdtr_period, 1, 255);
    r.integer("sdtr_offset", s.sdtr_offset, 1, 15);
    r.boolean("tagged", s.tagged);
    r.integer("queue_depth", s.queue_depth, 1, 256);
    r.choice<TagOrder>("tag_order", s.tag_order, {{"in-order", TagOrder::in_order}, {"reversed", TagOrder::reversed}});
    r.boolean("unit_attention", s.unit_attention);
    r.boolean("reject_identify", s.reject_identify);
    r.boolean("start_sdtr", s.start_sdtr);
    // Faults come last because their check against the disk's size needs the image, blocks and
    // block_size read above.
    for (const toml::table* fault : tables(r.find("fault"), "target.fault")) {
        s.faults.push_back(read_fault(*fault));
        uint64_t blocks = disk_blocks(s);
        // Block numbers start at 0, so on a disk of 2048 blocks 2047 is the last one allowed. The
        // first block needs no check, as it is not above the last.
        if (const toml::node* lba = fault->get("lba"); lba != nullptr && s.faults.back().last_lba >= blocks)
            refuse(*lba, "target.fault.lba reaches block " + std::to_string(s.faults.back().last_lba) +
                             ", past the disk's last block, " + std::to_string(blocks - 1));
    }
    return s;
}

BusDescription read_description(const toml::table& root, const std::string& name) {
    // The chip's ID is SCID as zt00.rst and the script set it, so a file says nothing of it.
    if (const toml::node* chip = root.get("chip"))
        refuse(*chip, "[chip] is not read: the chip's ID is what SCID holds (zt00.rst sets it, a script may change it)");
    // Comes after the test for chip, which would otherwise be refused as an unknown key without
    // the explanation. host is allowed here but not read.
    Table top(root, "", {"target", "host"});
    BusDescription bus;
    bus.file = name;
    std::string folder;
    // "cfg/bus.toml" gives the folder "cfg". A name without a slash leaves it empty, and image
    // paths then stay as written.
    if (size_t slash = name.rfind('/'); slash != std::string::npos) folder = name.substr(0, slash);
    std::set<int> ids;
    for (const toml::table* t : tables(top.find("target"), "target")) {
        // Tested before the table is read, so an eighth target is refused for being one too many,
        // whatever is in it. SCSI IDs run from 0 to 7 and the chip takes one.
        if (bus.targets.size() == 7) refuse(*t, "a bus holds at most 7 targets besides the chip");
        TargetSetup setup = read_target(*t, folder, name);
        // insert reports false when the ID is already there. The id node exists, because
        // read_target refuses a target without one.
        if (!ids.insert(setup.id).second)
            refuse(*t->get("id"), "target.id " + std::to_string(setup.id) + " is given to two targets");
        bus.targets.push_back(std::move(setup));
    }
    if (bus.targets.empty()) refuse(root, "the file puts no [[target]] on the bus");
    return bus;
}

} // namespace

// Works on text from anywhere: name need not be a file that can be opened, but it supplies the
// folder for relative images and the origin kept with them.
std::optional<BusDescription> parse_bus_description(const std::string& text, const std::string& name,
                                                    std::string& error) {
    return read_toml(text, name, error, [&](const toml::table& root) { return read_description(root, name); });
}

std::optional<BusDescription> read_bus_description(const std::string& path, std::string& error) {
    std::optional<std::string> text = read_bus_file(path, error);
    // The message is the one read_bus_file was given to fill, and no parsing is tried.
    if (!text) return std::nullopt;
    return parse_bus_description(*text, path, error);
}

} // namespace zintu::sim
