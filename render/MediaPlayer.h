// The music player (one media file at a time through a filter graph), as the saver layer calls it. The
// music issue builds it; until then this interface holds exactly what the saver layer calls, without
// behaviour.
#pragma once

#include "platform/win/types.h"

class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;
    // On WM_APP_MEDIA_EVENT: takes the graph's events; the last result.
    HRESULT HandleGraphEvents() { return 0; }
    // At the final clean-up: closes the graph and ends the player's COM apartment.
    void Shutdown() {}
};
