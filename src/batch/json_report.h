#pragma once
// A batch run as one JSON object, for tools that read runs (`zintu-run --report json`).
// Keys, in this order:
//   listing       the listing as named
//   status        the run's exit status (see batch_status)
//   passed        status is 0
//   summary       the run in one line, as a suite's summary line gives it
//   end           "stopped", "instruction_limit", "time_limit", or "not_run"
//   problems      why the script did not run ([] when it ran)
//   stop          messages (the stop analysis' lines), dstat, dstat_bits (the words of its
//                 set bits), sstat0, sstat0_bits, dsp, dsp_line and dsp_text (null when DSP
//                 points at no line), dsps, stop_line and stop_text (the instruction that
//                 raised the stop, null when unknown), interrupt (an interrupt instruction),
//                 ran_off_end (END OF SCRIPTS reached)
//   failures      why the stop or memory is not what was expected, one line each
//   instructions  what the chip executed from the start
//   registers     every register by name, as a number
//   dumps         [{address (as given), physical, length, hex (the bytes as hex digits)}]
// Numbers are plain JSON numbers; the stop, registers and dumps are absent when the
// script did not run.
#include <nlohmann/json.hpp>

#include "batch/batch_run.h"

namespace zintu {

// Reads line texts of the loaded listing: call it in the process that ran the script.
nlohmann::ordered_json batch_result_json(const BatchOptions& options, const BatchResult& result);

} // namespace zintu
