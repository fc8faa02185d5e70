#include "screens/system_data.h"

SystemDataRecord SystemData;
