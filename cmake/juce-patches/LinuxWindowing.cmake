# JUCE 7.0.5's Linux window peer runs its repaint timer at the display's rate (100 Hz when the
# display gives none, as Xvfb's) for as long as the window exists, even when nothing is drawn:
# an open editor whose face is a web view (a window of its own) wakes the message thread a
# hundred times a second for nothing. Patched at configure time from the installed module, each
# edit checked as for the web view: the timer drops to IDLE_HZ (4) once no repaint is waiting, no
# paint is in flight, the back buffer is released and nobody listens for the display's frames,
# and is back at the full rate as soon as a repaint is asked for (a listener added meanwhile is
# seen at the next slow tick).
include(${CMAKE_CURRENT_LIST_DIR}/Patch.cmake)
qiro_patch_read(juce_gui_basics "native/juce_linux_Windowing.cpp" source)

qiro_patch(source
    [[        if (repainter != nullptr)
            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));
    }]]
    [[        if (repainter != nullptr)
            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));

        if (vBlankIdle)
        {
            vBlankIdle = false;
            vBlankManager.startTimerHz (vBlankHz);
        }
    }]])

qiro_patch(source
    [[        void repaint (Rectangle<int> area)
        {
            regionsNeedingRepaint.add (area * peer.currentScaleFactor);
        }]]
    [[        void repaint (Rectangle<int> area)
        {
            regionsNeedingRepaint.add (area * peer.currentScaleFactor);
        }

        bool isIdle() const
        {
            return regionsNeedingRepaint.isEmpty() && image.isNull()
                && XWindowSystem::getInstance()->getNumPaintsPendingForWindow (peer.windowH) == 0;
        }]])

qiro_patch(source
    [[        if (repainter != nullptr)
            repainter->dispatchDeferredRepaints();
    }]]
    [[        if (repainter != nullptr)
            repainter->dispatchDeferredRepaints();

        if (! vBlankIdle && vBlankListeners.isEmpty() && (repainter == nullptr || repainter->isIdle()))
        {
            vBlankIdle = true;
            vBlankManager.startTimerHz (IDLE_HZ);
        }
    }]])

qiro_patch(source
    [[            const auto frequencyToUse = newIntFrequencyHz != 0 ? newIntFrequencyHz : 100;

            if (vBlankManager.getTimerInterval() != frequencyToUse)
                vBlankManager.startTimerHz (frequencyToUse);]]
    [[            const auto frequencyToUse = newIntFrequencyHz != 0 ? newIntFrequencyHz : 100;
            const auto changed = frequencyToUse != vBlankHz;
            vBlankHz = frequencyToUse;

            if (! vBlankIdle && (changed || ! vBlankManager.isTimerRunning()))
                vBlankManager.startTimerHz (frequencyToUse);]])

qiro_patch(source
    [[    LinuxVBlankManager vBlankManager { [this]() { onVBlank(); } };
]]
    [[    LinuxVBlankManager vBlankManager { [this]() { onVBlank(); } };
    static constexpr int IDLE_HZ = 4;
    int vBlankHz = 0;
    bool vBlankIdle = false;
]])

qiro_patch_write(juce_gui_basics "native/juce_linux_Windowing.cpp" "${source}")
