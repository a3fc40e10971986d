/*
 * Holds the current History, falling back to one that keeps nothing, and the list of participants
 * whose state goes back with it.
 */
#include "platform/history.h"

namespace zintu {

namespace {

History* installed_history = nullptr;

History& no_history() {
    static History keeps_nothing;
    return keeps_nothing;
}

// A function-local static, because registrations run while globals of several source files are
// constructed, in no fixed order between files.
std::vector<HistoryParticipant>& participants() {
    static std::vector<HistoryParticipant> list;  // made before the first registration
    return list;
}

} // namespace

History& history() { return installed_history != nullptr ? *installed_history : no_history(); }

void install_history(History* history) { installed_history = history; }

bool register_history_participant(HistoryParticipant participant) {
    participants().push_back(std::move(participant));
    return true;
}

const std::vector<HistoryParticipant>& history_participants() { return participants(); }

} // namespace zintu
