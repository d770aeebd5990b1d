# JUCE 7.0.5's Linux XEmbedComponent (the web view's window inside the editor) places its X
# window from its position in the top-level window, but follows only its own moves within its
# parent. When an ancestor moves and nothing is resized (the stand-alone window moving its editor
# up once the feedback notice goes), the embedded window stays where it was: a grey strip above
# the face, and the face's bottom cut off. Patched at configure time from the installed module,
# the edit checked as for the web view: a watcher on every ancestor places the window again.
include(${CMAKE_CURRENT_LIST_DIR}/QiroPatch.cmake)
qiro_patch_read(juce_gui_extra "native/juce_linux_XEmbedComponent.cpp" source)

qiro_patch(source
    [[    ComponentPeer* lastPeer = nullptr;
    SharedKeyWindow::Ptr keyWindow;
]]
    [[    ComponentPeer* lastPeer = nullptr;
    SharedKeyWindow::Ptr keyWindow;

    // An ancestor's move, which the listener on the owner alone does not hear.
    struct AncestorMoves : public ComponentMovementWatcher
    {
        explicit AncestorMoves (Pimpl& p) : ComponentMovementWatcher (&p.owner), pimpl (p) {}

        using ComponentMovementWatcher::componentMovedOrResized;
        void componentMovedOrResized (bool wasMoved, bool) override
        {
            if (wasMoved)
                pimpl.componentMovedOrResized (pimpl.owner, true, false);
        }
        void componentPeerChanged() override {}
        void componentVisibilityChanged() override {}

        Pimpl& pimpl;
    };
    AncestorMoves ancestorMoves { *this };
]])

qiro_patch_write(juce_gui_extra "native/juce_linux_XEmbedComponent.cpp" "${source}")
