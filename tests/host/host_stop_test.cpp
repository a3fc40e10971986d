// The names a host program finds a stop's causes by in `stop.causes`.
#include <gtest/gtest.h>

#include "host/host_stop.h"

namespace zintu {
namespace {

// Each case needs one cause flag and one status byte, so the two builders set just these: this one
// pairs the SCSI flag with SSTAT0, the other pairs the DMA flag with DSTAT. stop_cause_list then
// turns the stop into the names the tests compare.
StopReport scsi_stop(uint8_t sstat0) {
    StopReport stop;
    stop.causes.scsi_interrupt = true;
    stop.sstat0 = sstat0;
    return stop;
}

StopReport dma_stop(uint8_t dstat) {
    StopReport stop;
    stop.causes.dma_interrupt = true;
    stop.dstat = dstat;
    return stop;
}

TEST(HostStopCauses, EachStatusBitHasTheNameProgramsTest) {
    using namespace stop_cause;
    const std::pair<StopReport, const char*> cases[] = {
        {scsi_stop(sstat0_phase_mismatch), "phase_mismatch"},
        {scsi_stop(sstat0_selection_timeout), "selection_timeout"},
        {scsi_stop(sstat0_reselected), "reselected"},
        {scsi_stop(sstat0_gross_error), "gross_error"},
        {scsi_stop(sstat0_unexpected_disconnect), "unexpected_disconnect"},
        {scsi_stop(sstat0_scsi_reset), "scsi_reset"},
        {scsi_stop(sstat0_parity_error), "parity"},
        {dma_stop(dstat_watchdog), "watchdog"},
        {dma_stop(dstat_illegal_instruction), "illegal"},
        {dma_stop(dstat_aborted), "aborted"},
    };
    // The whole list is compared, so a second name beside the expected one fails the case just as
    // a missing name does.
    for (const auto& [stop, name] : cases)
        EXPECT_EQ(stop_cause_list(stop), std::vector<std::string>{name}) << name;
}

TEST(HostStopCauses, AnInterruptBesideAReselectionIsOneStopWithBoth) {
    // The stop starts as a plain reselection and gains the DMA side on top, so both status bytes
    // count at once.
    StopReport stop = scsi_stop(stop_cause::sstat0_reselected);
    stop.causes.dma_interrupt = true;
    stop.causes.interrupt_instruction = true;
    stop.dstat = stop_cause::dstat_interrupt_instruction;
    // Vector equality checks order too: "interrupt" has to come before "reselected", although the
    // reselection was set first here.
    EXPECT_EQ(stop_cause_list(stop), (std::vector<std::string>{"interrupt", "reselected"}));
}

} // namespace
} // namespace zintu
