#pragma once

// Opens an editor on an engine, where the engine interface has the call for it: bench/compare.sh
// also builds these programs against revisions from before it, which kept the screen data up
// to date whether or not anyone looked.
template <class E>
auto openEditor(E& engine, int) -> decltype(engine.watchScreen(true), void())
{
    engine.watchScreen(true);
}

template <class E>
void openEditor(E&, long)
{
}
