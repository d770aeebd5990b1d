/*
 * Links the descriptor that qiro::describe builds into the page host.
 */
#include "HostedDescriptor.h"

qiro::PluginDescriptor hostedDescriptor()
{
    return qiro::describe();
}
