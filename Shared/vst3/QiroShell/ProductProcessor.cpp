#include "ShellProcessor.h"

namespace qiro
{

// Apart from the rest of the processor so that a program with a descriptor of its own (the
// shell's tests) links without a product's describe().
ShellProcessor::ShellProcessor() : ShellProcessor(&describe) {}

} // namespace qiro
