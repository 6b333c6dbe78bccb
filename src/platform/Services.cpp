#include "platform/Services.h"

namespace platform {

SystemServices::SystemServices(std::unique_ptr<Operator> op, Settings settings)
    : op_(std::move(op)), settings_(std::move(settings)), identity_(Identity::fromSystem()),
      codec_(settings_.keyFile()), services_{*op_,  settings_, sleeper_,  pump_,
                                             exit_, launcher_, identity_, codec_}
{
}

} // namespace platform
