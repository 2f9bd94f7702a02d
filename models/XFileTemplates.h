// The built-in X-file templates: the data objects of the creature attribute files ("att") are typed by
// them. The GUIDs below are the templates the attribute loader tells apart.
#pragma once

#include "platform/win/types.h"

constexpr DWORD kXFileTemplatesSize = 3980;
// kXFileTemplatesSize characters of X-file text ("xof 0303txt 0032"), without a terminator that counts.
extern const char g_XFileTemplates[];

extern const GUID TID_FishAtt2;        // array DWORD reserve[40]: the 160-byte attribute data
extern const GUID TID_SubDeformer;     // a named deformer; its first child is its part controller
extern const GUID TID_BoxWaveControl;  // 60 bytes
extern const GUID TID_MorphControl;
extern const GUID TID_HingeControl;
extern const GUID TID_HingeControl1;
