#pragma once
// "preview ID OUTDIR": a picture waiting for review drawn as the web page would draw it, so
// the sysop sees it before it goes on the wall without sending a caller's bytes to a terminal.
#include "mural/admin/gallery_tool.h"

namespace mm {

ToolCommand PreviewCommand();

}  // namespace mm
