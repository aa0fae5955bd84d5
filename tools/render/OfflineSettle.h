#pragma once

class TorvoAudioProcessor;

// Brings a prepared processor, run offline, to a state that does not depend on the machine's
// speed: one silent block, then silent blocks until every stage has settled (normally one; a
// response still loading, or an amp change's mute, counted in samples, takes more). Returns
// false when that takes longer than timeoutSeconds.
struct OfflineSettle
{
    static bool run (TorvoAudioProcessor& processor, int blockSize, double timeoutSeconds = 60.0);
};
