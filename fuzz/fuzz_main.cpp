// libFuzzer's start-up hook: quiet Qt and, when ZENDREL_FUZZ_GENERATED is set, run the
// generated large inputs once under the same sanitizers before the fuzzing proper. They
// take a minute or so, which is why run-fuzzers.sh asks for them once, not at every start.
#include "fuzzinput.h"

#include <QtGlobal>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceQt();
    if (qEnvironmentVariableIsSet("ZENDREL_FUZZ_GENERATED"))
        FuzzInput::runGenerated();
    return 0;
}
