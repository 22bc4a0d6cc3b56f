#include "mld/peaq_engine.h"
