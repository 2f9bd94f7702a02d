/*
 * Defines the shared pointer to the mouse tools, null at start.
 */
#include "aquarium/FeedingCursor.h"

FeedingCursor* g_FeedingCursor = nullptr;
