# JUCE 7.0.5's Windows message loop posts through a hidden top-level window that passes WM_CLOSE
# on to the default handler, which destroys it. A close sent to every window of the program, as
# `taskkill` without /f and task managers send it, could destroy that window before the main
# window's close had quit the program: the quit was never delivered and the program ran on.
# Patched at configure time from the installed module, the edit checked as for the web view: the
# hidden window ignores WM_CLOSE, and the program's own windows handle theirs as before.
include(${CMAKE_CURRENT_LIST_DIR}/Patch.cmake)
qiro_patch_read(juce_events "native/juce_win32_Messaging.cpp" source)

qiro_patch(source
    [[            if (message == WM_SETTINGCHANGE)
                if (settingChangeCallback != nullptr)
                    settingChangeCallback();
]]
    [[            if (message == WM_SETTINGCHANGE)
                if (settingChangeCallback != nullptr)
                    settingChangeCallback();

            if (message == WM_CLOSE)
                return 0;
]])

qiro_patch_write(juce_events "native/juce_win32_Messaging.cpp" "${source}")
