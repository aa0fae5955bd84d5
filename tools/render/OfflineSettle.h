#pragma once

class TorvoAudioProcessor;

// Brings a prepared processor, run offline, to a state that does not depend on the machine's
// speed: the stages take their impulse responses while they are prepared, and the amp stage's
// mute after a new definition starts with the first block and ends on the clock. So: one silent
// block, a wait without processing until the mute is over, then silent blocks until every stage
// has settled (normally one). Returns false when that takes longer than timeoutSeconds.
struct OfflineSettle
{
    static bool run (TorvoAudioProcessor& processor, int blockSize, double timeoutSeconds = 60.0);
};
