#include "common/transfer/copy_with_progress.h"
