#pragma once

namespace varnhost
{

// CPU time (user and system, in seconds) used so far by this process and every process below
// it, such as the web view's, ended children that were waited for included. Linux only (0
// elsewhere).
double treeCpuSeconds();

} // namespace varnhost
