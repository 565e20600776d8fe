#include "foundation/OvLog4CPlus.h"

namespace ovlog4cplus {

EmptyConfigurator::EmptyConfigurator(log4cplus::Hierarchy& hierarchy)
    : log4cplus::PropertyConfigurator(EmptyConfigurationProperties(), hierarchy, 0) {}

}  // namespace ovlog4cplus
