#pragma once
// How one simulated target behaves on the bus: its disk, its INQUIRY strings, when it
// disconnects, how it answers a synchronous transfer request, tagged queuing, and the
// faults scheduled on it. The defaults are the disk the machine has without a bus
// description.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/scsi/scsi_bus.h"

namespace zintu::sim {

enum class DisconnectWhen : uint8_t { never, after_command, during_data, both };
enum class SdtrAnswer : uint8_t { agree, async, reject };
enum class TagOrder : uint8_t { in_order, reversed };

enum class FaultKind : uint8_t { busy, no_answer, parity, disconnect, bus_reset, medium_error, write_protect, not_ready,
                                 reselect_no_identify, reselect_wrong_lun, reselect_wrong_tag, transfer_error };

// A fault armed from the target's Nth selection on (counting every selection of it
// from 1, answered or not), or from a simulated time on. Busy and no-answer take the
// next `times` selections; parity, disconnect and bus-reset strike `times` times, each
// as `phase` begins (parity on its `byte`th byte, counting from 1); not-ready answers
// the next `times` commands but INQUIRY and REQUEST SENSE with CHECK CONDITION, NOT
// READY, becoming ready (2/04/01); transfer-error ends the next `times` READs or WRITEs
// that reach it in CHECK CONDITION, MEDIUM ERROR, after `after_blocks` good blocks;
// medium-error and write-protect stay for good once armed; the reselect kinds spoil
// the messages of the next `times` reselections (no IDENTIFY, IDENTIFY with a LUN the
// command did not come with, a queue tag nobody sent), the command going on after
// them. Any fault but busy and no-answer (which answer the selection, before a command
// is known) can be kept to commands with one opcode and/or touching a block range: it
// strikes only once such a command's CDB is in.
struct FaultSetup {
    FaultKind kind = FaultKind::busy;
    uint32_t at_command = 1;
    bool by_time = false;        // at_time_us given: armed by time, not by command
    uint64_t at_time_us = 0;
    uint32_t times = 1;
    ScsiPhase phase = ScsiPhase::data_in;
    uint32_t byte = 1;           // parity: the byte of the phase that goes bad
    uint64_t first_lba = 0, last_lba = 0;  // medium-error: the blocks that fail, inclusive;
                                           // others with by_blocks: the commands' blocks
    bool by_blocks = false;      // only commands touching first_lba..last_lba
    int16_t opcode = -1;         // only commands with this opcode; -1: any
    uint32_t after_blocks = 0;   // transfer-error: the good blocks before it strikes
};

struct TargetSetup {
    uint8_t id = 0;
    std::string image;           // empty: in memory
    std::string image_origin;    // "FILE:LINE" of the image key, for what is said of it
    uint64_t blocks = 2048;      // of a disk in memory or of an image made anew
    uint32_t block_size = 512;
    bool read_only = false;
    std::string vendor = "ZINTU";
    std::string product = "SIMULATED DISK";
    std::string revision = "1.0";
    DisconnectWhen disconnect = DisconnectWhen::never;  // what a bus file's left-out keys give too
    uint32_t disconnect_blocks = 4;
    uint32_t reselect_delay_us = 200;
    bool restore_pointers = false;
    SdtrAnswer sdtr = SdtrAnswer::async;
    uint8_t sdtr_period = 25;    // 4 ns units, as in the message
    uint8_t sdtr_offset = 8;
    bool tagged = false;
    uint32_t queue_depth = 4;
    TagOrder tag_order = TagOrder::in_order;
    bool unit_attention = false;
    bool reject_identify = false;  // IDENTIFY gets MESSAGE REJECT: no LUN, no disconnect privilege
    bool start_sdtr = false;       // after IDENTIFY the target sends its own SDTR (sdtr_period, sdtr_offset)
    // Whether the chip's SXFER must match the agreed transfer mode in data phases: every
    // target checks it, the machine's own disk without a bus file too.
    bool checks_transfer_mode = true;
    std::vector<FaultSetup> faults;
};

// What a bus description file gives the machine.
struct BusDescription {
    std::string file;            // where it came from
    std::vector<TargetSetup> targets;
};

} // namespace zintu::sim
