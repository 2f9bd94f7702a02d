// Everything of the Windows stand-in that system code calls, in one include.
#pragma once

#include "platform/win/types.h"
#include "platform/win/com.h"
#include "platform/win/crt.h"
#include "platform/win/crt_io.h"
#include "platform/win/errors.h"
#include "platform/win/filetime.h"
#include "platform/win/files.h"
#include "platform/win/handles.h"
#include "platform/win/module.h"
#include "platform/win/shell.h"
#include "platform/win/window.h"
#include "platform/win/instances.h"
#include "platform/win/metrics.h"
