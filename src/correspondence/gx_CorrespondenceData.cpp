#include "gx_CorrespondenceData.h"
