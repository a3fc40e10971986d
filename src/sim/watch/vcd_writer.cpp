/*
 * Writes bus and chip changes as VCD text through a fixed buffer. create opens the file and writes
 * the declarations and starting values; after that lines_changed and selection break a bus change
 * into ordered steps for write_lines, while chip_changed compares the chip's view with the last
 * one. Both paths share at, which keeps the time stamps rising, and scalar and vector, which
 * append the values. lines_, chip_ and parity_ hold what the file last showed, so they must change
 * together with what is written.
 */
#include "sim/watch/vcd_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sim/scsi/scsi_bus.h"

namespace zintu::sim {

namespace {

// Identifier codes of the signals, one character each.
namespace id {
// Each must be unique, since a value change names its signal by this character alone.
constexpr char bsy = 'A', sel = 'B', rst = 'C', atn = 'D', msg = 'E', cd = 'F', io = 'G', req = 'H', ack = 'I',
               db = 'J', dbp = 'K', phase = 'L', istat = 'M', dstat = 'N', sstat0 = 'O', dsp = 'P';
} // namespace id

// The bus's lines are wires; the chip's view is what it holds, registers.
struct Signal {
    char id;
    int bits;
    const char* name;
};

constexpr Signal bus_signals[] = {
    {id::bsy, 1, "BSY"}, {id::sel, 1, "SEL"}, {id::rst, 1, "RST"}, {id::atn, 1, "ATN"},
    {id::msg, 1, "MSG"}, {id::cd, 1, "C_D"}, {id::io, 1, "I_O"},  {id::req, 1, "REQ"},
    {id::ack, 1, "ACK"}, {id::db, 8, "DB"},  {id::dbp, 1, "DBP"},
};
constexpr Signal chip_signals[] = {
    {id::phase, 3, "phase"}, {id::istat, 8, "ISTAT"}, {id::dstat, 8, "DSTAT"},
    {id::sstat0, 8, "SSTAT0"}, {id::dsp, 32, "DSP"},
};

// BSY gives "$var wire 1 A BSY $end"; DB, being wider, gets its bit range: "$var wire 8 J DB [7:0]
// $end".
std::string declaration(const Signal& s, const char* kind) {
    std::string range = s.bits == 1 ? "" : " [" + std::to_string(s.bits - 1) + ":0]";
    return std::string("$var ") + kind + " " + std::to_string(s.bits) + " " + s.id + " " + s.name + range + " $end\n";
}

// The control lines in SBCL's layout, by signal.
struct ControlLine {
    char id;
    uint8_t bit;
};
// RST is not listed because BusLines holds it apart from the control byte; write_lines handles it
// separately.
constexpr ControlLine control_lines[] = {
    {id::bsy, scsi_line::bsy}, {id::sel, scsi_line::sel}, {id::atn, scsi_line::atn}, {id::msg, scsi_line::msg},
    {id::cd, scsi_line::cd},   {id::io, scsi_line::io},   {id::req, scsi_line::req}, {id::ack, scsi_line::ack},
};

// The parity line is driven with the data: odd parity while someone holds the bus.
bool parity_of(const BusLines& lines) {
    bool held = (lines.control & (scsi_line::bsy | scsi_line::sel)) != 0;
    // The line makes the count of ones odd: data 0x80 has one and gives 0, 0x81 has two and gives
    // 1. A free bus shows 0.
    return held && (__builtin_popcount(lines.data) % 2 == 0);
}

// Digits of a decimal number into text, returning its length.
size_t decimal(uint64_t value, char* text) {
    char reversed[24];
    size_t n = 0;
    do {
        reversed[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (size_t k = 0; k < n; ++k) text[k] = reversed[n - 1 - k];
    return n;
}

// Never waits for a reader of a named pipe: an opening without one fails at once.
int open_for_writing(const std::string& path, int more_flags, std::string& why) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | more_flags, 0644);
    if (fd < 0) {
        why = errno == ENXIO ? "is a pipe nobody reads (start its reader first)"
                             : std::string("cannot be opened for writing (") + std::strerror(errno) + ")";
        return -1;
    }
    // Non-blocking mode was for the opening only; left on, a full pipe would fail a write with
    // EAGAIN and flush would drop the buffer.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

} // namespace

bool waveform_file_writable(const std::string& path, std::string& why) {
    // Without O_TRUNC existing content survives, though a missing file is created.
    int fd = open_for_writing(path, 0, why);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::unique_ptr<VcdWriter> VcdWriter::create(const std::string& path, std::string& why) {
    int fd = open_for_writing(path, O_TRUNC, why);
    if (fd < 0) return nullptr;
    std::unique_ptr<VcdWriter> writer(new VcdWriter(fd));
    writer->write_header();
    return writer;
}

VcdWriter::VcdWriter(int fd) : fd_(fd) {}

VcdWriter::~VcdWriter() {
    flush();
    ::close(fd_);
}

void VcdWriter::write_header() {
    std::string h = "$version Zintu simulated SCSI bus $end\n$timescale 1ns $end\n";
    h += "$scope module scsi $end\n";
    for (const Signal& s : bus_signals) h += declaration(s, "wire");
    h += "$upscope $end\n$scope module siop $end\n";
    for (const Signal& s : chip_signals) h += declaration(s, "reg");
    h += "$upscope $end\n";
    // The #0 written here matches time_ns_ starting at 0, so changes at time 0 add no second
    // stamp.
    h += "$enddefinitions $end\n#0\n$dumpvars\n";
    put(h.data(), h.size());
    for (const Signal& s : bus_signals) (s.bits == 1) ? scalar(s.id, false) : vector(s.id, 0, s.bits);
    for (const Signal& s : chip_signals) vector(s.id, 0, s.bits);
    put("$end\n", 5);
    changes_ = 0;  // the initial values are no changes
}

void VcdWriter::lines_changed(uint64_t time, const BusLines& lines) {
    if (lines == lines_) return;
    uint8_t rose = lines.control & ~lines_.control, fell = lines_.control & ~lines.control;
    BusLines step = lines_;
    // ACK goes up while REQ is still shown, and the last write drops REQ. At time 5, with no
    // earlier change in that unit, the two land at 5000 and 5100 ns.
    if ((rose & scsi_line::ack) && (fell & scsi_line::req)) {
        step.control |= scsi_line::ack;
        write_lines(time, step);
    } else if ((fell & scsi_line::ack) && (rose & scsi_line::req || fell & scsi_line::bsy)) {
        step.control &= uint8_t(~scsi_line::ack);
        write_lines(time, step);
    } else if ((rose & scsi_line::bsy) && (fell & scsi_line::sel)) {
        step.control |= scsi_line::bsy;
        write_lines(time, step);
        // SEL falls in a step of its own, after the target's BSY is seen; the final write then
        // adds whatever else changed, or nothing.
        step.control &= uint8_t(~scsi_line::sel);
        write_lines(time, step);
    }
    write_lines(time, lines);
}

void VcdWriter::selection(uint64_t time, int initiator, int target, bool attention) {
    uint8_t own = initiator >= 0 ? uint8_t(1u << initiator) : 0, selected = target >= 0 ? uint8_t(1u << target) : 0;
    // Initiator 7 and target 0 drive 0x80, then 0x81. lines_ is left with SEL held and BSY
    // released, which is what lines_changed needs to recognise the target's answer.
    BusLines l = lines_;
    l.control |= scsi_line::bsy;
    l.data = own;
    write_lines(time, l);
    l.control |= scsi_line::sel | (attention ? scsi_line::atn : 0);
    l.data = own | selected;
    write_lines(time, l);
    l.control &= uint8_t(~scsi_line::bsy);
    write_lines(time, l);
}

void VcdWriter::write_lines(uint64_t time, const BusLines& lines) {
    if (lines == lines_) return;
    uint64_t ns = time * ns_per_unit;
    // lines_written_ lets a first change at time 0 keep its stamp. Many edges may run past their
    // unit: of eleven starting at 5000 the last is at 6000, and a change at time 6 then moves to
    // 6100.
    if (lines_written_ && ns <= lines_ns_) ns = lines_ns_ + ns_between_edges;
    at(ns);
    // at keeps a later stamp that is already written, so the time really used is remembered, not
    // the one asked for.
    lines_ns_ = time_ns_;
    lines_written_ = true;
    uint8_t changed = lines.control ^ lines_.control;
    for (const ControlLine& line : control_lines)
        if (changed & line.bit) scalar(line.id, (lines.control & line.bit) != 0);
    if (lines.reset != lines_.reset) scalar(id::rst, lines.reset);
    if (lines.data != lines_.data) vector(id::db, lines.data, 8);
    bool parity = parity_of(lines);
    if (parity != parity_) scalar(id::dbp, parity);
    parity_ = parity;
    if ((changed & scsi_line::phase_lines) != 0) vector(id::phase, lines.control & scsi_line::phase_lines, 3);
    lines_ = lines;
}

void VcdWriter::chip_changed(uint64_t time, const ChipView& chip) {
    if (chip == chip_) return;
    at(time * ns_per_unit);
    if (chip.istat != chip_.istat) vector(id::istat, chip.istat, 8);
    if (chip.dstat != chip_.dstat) vector(id::dstat, chip.dstat, 8);
    if (chip.sstat0 != chip_.sstat0) vector(id::sstat0, chip.sstat0, 8);
    if (chip.dsp != chip_.dsp) vector(id::dsp, chip.dsp, 32);
    chip_ = chip;
}

// A time line when time has moved on; a time before the last one written is taken as
// that one.
void VcdWriter::at(uint64_t ns) {
    if (ns <= time_ns_) return;
    time_ns_ = ns;
    // Room for '#', at most 20 digits and a newline, since decimal writes into the buffer without
    // checking.
    reserve(24);
    buffer_[used_++] = '#';
    used_ += decimal(ns, buffer_ + used_);
    buffer_[used_++] = '\n';
}

void VcdWriter::scalar(char id, bool value) {
    reserve(3);
    buffer_[used_++] = value ? '1' : '0';
    buffer_[used_++] = id;
    buffer_[used_++] = '\n';
    ++changes_;
}

// "b" and the value's binary digits without leading zeros (a lone 0 for zero).
void VcdWriter::vector(char id, uint32_t value, int bits) {
    reserve(size_t(bits) + 4);
    buffer_[used_++] = 'b';
    int top = bits - 1;
    while (top > 0 && !((value >> top) & 1)) --top;
    for (int b = top; b >= 0; --b) buffer_[used_++] = ((value >> b) & 1) ? '1' : '0';
    buffer_[used_++] = ' ';
    buffer_[used_++] = id;
    buffer_[used_++] = '\n';
    ++changes_;
}

void VcdWriter::put(const char* text, size_t size) {
    while (size > 0) {
        // This flushes only when the buffer is full, so at least one byte fits and the loop moves
        // on.
        reserve(1);
        size_t n = std::min(size, sizeof buffer_ - used_);
        std::memcpy(buffer_ + used_, text, n);
        used_ += n;
        text += n;
        size -= n;
    }
}

void VcdWriter::flush() {
    size_t done = 0;
    while (done < used_) {
        ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {  // a full disk: the rest is lost, the program goes on
            if (lost_.empty()) lost_ = std::string("lost changes (") + std::strerror(n < 0 ? errno : EIO) + ")";
            break;
        }
        done += size_t(n);
    }
    // Emptied after a failure too, because callers of reserve write right after it and rely on the
    // room.
    used_ = 0;
}

} // namespace zintu::sim
