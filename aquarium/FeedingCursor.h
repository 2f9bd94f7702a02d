// What the creatures ask of the application's mouse tools: whether the feeding tool is in the user's
// hand, and the drop point under the cursor kept up to date. The application puts itself here.
#pragma once

class FeedingCursor {
public:
    virtual ~FeedingCursor() = default;

    // The cursor shown, the GUI closed, the tool bar out of the way, and the tool is the feeding one.
    virtual bool IsFeedToolActive() const = 0;
    // The cursor, when it moved, is passed to CreatureManager::PickDropPoint.
    virtual void TrackCursorTarget() = 0;
};

// None: the feeding tool is never active.
extern FeedingCursor* g_FeedingCursor;
