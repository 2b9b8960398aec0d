#pragma once
// Inside the service layer only: the music state, back to its start values when the speaker is.
namespace services::machine {

void reset_music();

}  // namespace services::machine
