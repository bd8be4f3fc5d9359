#include "settings/settings.h"

namespace kestrova {

Settings g_settings;

}  // namespace kestrova
