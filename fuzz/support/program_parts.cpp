// The fuzz targets run the file services without the splitter's pieces.
#include "platform/linux/drives/linux_dos.h"

const platform::DosParts platform::kProgramParts{};
