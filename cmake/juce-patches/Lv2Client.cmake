# JUCE 7.0.5's LV2 plug-in client, patched at configure time from the installed module. Each edit
# must match the installed source exactly once (cmake/juce-patches/Patch.cmake), so a JUCE whose source
# moved stops the configure here instead of building an unpatched wrapper:
#   1. every parameter gets a control input port with its range, default and unit, after the
#      fixed ports, instead of a patch parameter: hosts that know only control ports (and lilv's
#      own tools) can show, automate and restore them, and a host's saved port values are the
#      parameters' values;
#   2. a port moves its parameter only when the host changes it: the old loop set the bypass
#      from the "enabled" port on every block, notifying listeners from the audio thread each
#      time and undoing a bypass that a restored state or the plug-in's window had set;
#   3. the plug-in's own changes (its window, a restored state) reach the host as port writes
#      from the UI, with the touch feature's gestures where the host offers it;
#   4. a description that validates against the LV2 schemas: the plug-in is a doap:Project, the
#      UI lists only extension data as extension data and only features as features, and a
#      plug-in with one program writes no preset for it, and several programs are written as
#      presets of control port values (the "Program" state property they had is undefined);
#   5. the event ports are optional, and 6. so are the URID map, the options and bounded blocks:
#      a host of audio and control ports alone (lilv's lv2apply) can run it.
include(${CMAKE_CURRENT_LIST_DIR}/Patch.cmake)
qiro_patch_read(juce_audio_plugin_client "LV2/juce_LV2_Client.cpp" source)

# 1. Port numbering and connection.
qiro_patch(source
    [=[    int getPortIndexFor (PortKind p) const noexcept { return getMaxAudioPortIndex() + (int) p; }]=]
    [=[    int getPortIndexFor (PortKind p) const noexcept { return getMaxAudioPortIndex() + (int) p; }

    // The parameters' control ports follow the fixed ports, in parameter order.
    int getPortIndexForParameter (int parameterIndex) const noexcept
    {
        return getPortIndexFor (PortKind::enabledInput) + 1 + parameterIndex;
    }]=])

qiro_patch(source
    [=[    Ports (LV2_URID_Map map, int numInputsIn, int numOutputsIn)]=]
    [=[    Ports (LV2_URID_Map map, int numInputsIn, int numOutputsIn, int numParametersIn)]=])

qiro_patch(source
    [=[        audioBuffers.resize (static_cast<size_t> (numInputsIn + numOutputsIn), nullptr);]=]
    [=[        audioBuffers.resize (static_cast<size_t> (numInputsIn + numOutputsIn), nullptr);
        parameterPorts.resize (static_cast<size_t> (numParametersIn), nullptr);]=])

qiro_patch(source
    [=[        else if (isPositiveAndBelow (port, indices.getMaxAudioPortIndex()))]=]
    [=[        else if (isPositiveAndBelow (port - indices.getPortIndexForParameter (0), (int) parameterPorts.size()))
        {
            parameterPorts[(size_t) (port - indices.getPortIndexForParameter (0))] = static_cast<const float*> (data);
        }
        else if (isPositiveAndBelow (port, indices.getMaxAudioPortIndex()))]=])

qiro_patch(source
    [=[    bool isEnabled() const noexcept]=]
    [=[    const std::vector<const float*>& getParameterPorts() const noexcept { return parameterPorts; }
    const float* getEnabledPort() const noexcept { return enabled; }

    bool isEnabled() const noexcept]=])

qiro_patch(source
    [=[    std::vector<float*> audioBuffers;
    const LV2_URID mLV2_ATOM__Sequence;]=]
    [=[    std::vector<float*> audioBuffers;
    std::vector<const float*> parameterPorts;
    const LV2_URID mLV2_ATOM__Sequence;]=])

qiro_patch(source
    [=[    Ports ports { mapFeature,
                  processor->getTotalNumInputChannels(),
                  processor->getTotalNumOutputChannels() };]=]
    [=[    Ports ports { mapFeature,
                  processor->getTotalNumInputChannels(),
                  processor->getTotalNumOutputChannels(),
                  parameters.size() };]=])

# 2. Ports move parameters when they change. The listener ignores changes made on the thread that
# applies a port (thread_local), so only the plug-in's own changes go back to the host.
qiro_patch(source
    [=[    bool ignoreCallbacks = false;]=]
    [=[    static inline thread_local bool ignoreCallbacks = false;]=])

qiro_patch(source
    [=[    struct Options
    {
        bool parameterValue, gestureBegin, gestureEnd;
    };]=]
    [=[    int size() const noexcept { return legacyParameters.getNumParameters(); }

    // A value from the parameter's control port, in the parameter's own unit.
    void setValueFromPort (int index, float value) noexcept
    {
        auto* param = legacyParameters.getParamForIndex (index);

        if (param == nullptr || ! std::isfinite (value))
            return;

        const auto scaledValue = [&]
        {
            if (auto* rangedParam = dynamic_cast<RangedAudioParameter*> (param))
                return rangedParam->convertTo0to1 (value);

            return jlimit (0.0f, 1.0f, value);
        }();

        if (scaledValue != param->getValue())
        {
            ScopedValueSetter<bool> scope (ignoreCallbacks, true);
            param->setValueNotifyingHost (scaledValue);
        }
    }

    static float portValueOf (const AudioProcessorParameter& param) noexcept
    {
        if (auto* rangedParam = dynamic_cast<const RangedAudioParameter*> (&param))
            return rangedParam->convertFrom0to1 (rangedParam->getValue());

        return param.getValue();
    }

    struct Options
    {
        bool parameterValue, gestureBegin, gestureEnd;
    };]=])

qiro_patch(source
    [=[        processor->setNonRealtime (ports.isFreeWheeling());]=]
    [=[        applyPortValues();

        processor->setNonRealtime (ports.isFreeWheeling());]=])

qiro_patch(source
    [=[                if (auto* param = processor->getBypassParameter())
                {
                    param->setValueNotifyingHost (isEnabled ? 0.0f : 1.0f);
                    processor->processBlock (audio, midi);
                }]=]
    [=[                if (processor->getBypassParameter() != nullptr)
                {
                    processor->processBlock (audio, midi);
                }]=])

# 3. The patch messages that used to carry the plug-in's changes stay unsent; the UI writes them
# to the ports instead.
qiro_patch(source
    [=[        parameters.forEachChangedParameter ([&] (const AudioProcessorParameter& param,
                                                 LV2_URID paramUrid,
                                                 const ParameterStorage::Options& options)
        {]=]
    [=[        const auto sendPatchSet = ([&] (const AudioProcessorParameter& param,
                                        LV2_URID paramUrid,
                                        const ParameterStorage::Options& options)
        {]=])

qiro_patch(source
    [=[            if (options.gestureEnd)
                sendTouched (false);
        });

        if (shouldSendStateChange.exchange (false))]=]
    [=[            if (options.gestureEnd)
                sendTouched (false);
        });
        ignoreUnused (sendPatchSet);

        if (shouldSendStateChange.exchange (false))]=])

# A state saved with control ports says so; one saved before them (the state string alone) keeps
# its parameters although the host restores no port values for them.
qiro_patch(source
    [=[const auto JucePluginLV2UriProgram = String (JucePlugin_LV2URI) + uriSeparator + "Program";]=]
    [=[const auto JucePluginLV2UriProgram = String (JucePlugin_LV2URI) + uriSeparator + "Program";
const auto JucePluginLV2UriPorts   = String (JucePlugin_LV2URI) + uriSeparator + "ControlPorts";]=])

qiro_patch(source
    [=[    X (JucePluginLV2UriProgram)
    X (JucePluginLV2UriState)]=]
    [=[    X (JucePluginLV2UriProgram)
    X (JucePluginLV2UriState)
    X (JucePluginLV2UriPorts)]=])

qiro_patch(source
    [=[                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);

        return LV2_STATE_SUCCESS;]=]
    [=[                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);

        const int32_t withPorts = 1;
        storeFn (handle, mJucePluginLV2UriPorts, &withPorts, sizeof (withPorts), mLV2_ATOM__Int,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);

        return LV2_STATE_SUCCESS;]=])

qiro_patch(source
    [=[        processor->setStateInformation (block.getData(), (int) block.getSize());
]=]
    [=[        processor->setStateInformation (block.getData(), (int) block.getSize());
        adoptPortValues = retrieveFn (handle, mJucePluginLV2UriPorts, &size, &type, &dataFlags) == nullptr;
]=])

qiro_patch(source
    [=[    std::unique_ptr<AudioProcessorEditor> createEditor()
    {]=]
    [=[    // The changes the plug-in made itself since the last call, as control-port writes: the
    // port's index, the value in the parameter's unit, and the gesture bits. UI thread.
    template <typename Callback>
    void forEachChangedPortValue (Callback&& callback)
    {
        parameters.forEachChangedParameter ([&] (const AudioProcessorParameter& param,
                                                 LV2_URID,
                                                 const ParameterStorage::Options& options)
        {
            callback ((uint32_t) ports.indices.getPortIndexForParameter (param.getParameterIndex()),
                      ParameterStorage::portValueOf (param),
                      options);
        });
    }

    std::unique_ptr<AudioProcessorEditor> createEditor()
    {]=])

qiro_patch(source
    [=[    void prepare (double sampleRate, int maxBlockSize)
    {]=]
    [=[    // Audio thread. A port that has not moved since the last block leaves its parameter as it
    // is. After a state saved before the ports existed, the ports' values are taken as they
    // stand: the host restored none for them, and the state holds the parameters.
    void applyPortValues()
    {
        const auto& parameterPorts = ports.getParameterPorts();
        const auto anyConnected = ports.getEnabledPort() != nullptr
                               || std::any_of (parameterPorts.begin(), parameterPorts.end(), [] (auto* p) { return p != nullptr; });
        // Kept for the first block that has ports to take, should a host connect them late.
        const auto adopt = anyConnected && adoptPortValues.exchange (false);

        for (size_t i = 0; i < parameterPorts.size(); ++i)
        {
            if (parameterPorts[i] == nullptr)
                continue;

            const auto value = *parameterPorts[i];

            if (value == lastPortValues[i])
                continue;

            lastPortValues[i] = value;

            if (! adopt)
                parameters.setValueFromPort ((int) i, value);
        }

        auto* bypass = processor->getBypassParameter();

        if (const auto* enabled = ports.getEnabledPort(); enabled != nullptr && bypass != nullptr)
        {
            const auto value = *enabled;

            if (value != lastEnabledValue)
            {
                lastEnabledValue = value;

                if (! adopt && std::isfinite (value))
                    bypass->setValueNotifyingHost (value > 0.5f ? 0.0f : 1.0f);
            }
        }
    }

    void prepare (double sampleRate, int maxBlockSize)
    {]=])

qiro_patch(source
    [=[    std::atomic<bool> shouldSendStateChange { false };]=]
    [=[    std::atomic<bool> shouldSendStateChange { false };
    // The ports' values as the last block saw them (NaN: not yet seen). Audio thread.
    std::vector<float> lastPortValues = std::vector<float> ((size_t) parameters.size(), std::numeric_limits<float>::quiet_NaN());
    float lastEnabledValue = std::numeric_limits<float>::quiet_NaN();
    // Written by retrieve() (a restored state without port values), taken by the next block.
    std::atomic<bool> adoptPortValues { false };]=])

# The UI writes the plug-in's own changes to the ports at each idle call.
qiro_patch(source
    [=[    void idleCallback()
    {
       #if JUCE_LINUX || JUCE_BSD
        messageThread->processPendingEvents();
       #endif
    }]=]
    [=[    void idleCallback()
    {
       #if JUCE_LINUX || JUCE_BSD
        messageThread->processPendingEvents();
       #endif
        writeChangedPortValues();
    }

    // The host's touch feature, when it offers one: a gesture on a port.
    const LV2UI_Touch* touchFeature = nullptr;

    void writeChangedPortValues()
    {
        plugin->forEachChangedPortValue ([this] (uint32_t port, float value, const ParameterStorage::Options& options)
        {
            if (options.gestureBegin && touchFeature != nullptr)
                touchFeature->touch (touchFeature->handle, port, true);

            if (options.parameterValue)
                write (port, sizeof (float), 0, &value);

            if (options.gestureEnd && touchFeature != nullptr)
                touchFeature->touch (touchFeature->handle, port, false);
        });
    }]=])

qiro_patch(source
    [=[            return new LV2UIInstance { pluginUri,]=]
    [=[            auto* ui = new LV2UIInstance { pluginUri,]=])

qiro_patch(source
    [=[                                       resizeFeature,
                                       scaleFactor };]=]
    [=[                                       resizeFeature,
                                       scaleFactor };
            ui->touchFeature = findMatchingFeatureData<const LV2UI_Touch*> (features, LV2_UI__touch);
            return ui;]=])

# 5. The event ports are optional (a host of audio and control ports alone, such as lilv's
# lv2apply, leaves them unconnected); without an output port the events are not written.
qiro_patch(source
    [=[        forge.setBuffer (reinterpret_cast<char*> (outputData), outputData->atom.size);]=]
    [=[        if (outputData == nullptr)
        {
            forge.setBuffer (nullptr, 0);
            return;
        }

        forge.setBuffer (reinterpret_cast<char*> (outputData), outputData->atom.size);]=])

qiro_patch(source
    [=[              "\t\tlv2:symbol \"in\" ;\n"]=]
    [=[              "\t\tlv2:symbol \"in\" ;\n"
              "\t\tlv2:portProperty lv2:connectionOptional ;\n"]=])

qiro_patch(source
    [=[              "\t\tlv2:symbol \"out\" ;\n"]=]
    [=[              "\t\tlv2:symbol \"out\" ;\n"
              "\t\tlv2:portProperty lv2:connectionOptional ;\n"]=])

# 6. Nothing but audio and control ports is required: a host without a URID map, options or
# bounded blocks (lilv's lv2apply offers none) gets a map of the plug-in's own and a usual block
# size, and a longer block grows the buffers when it comes.
qiro_patch(source
    [=[LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{]=]
    [=[static const LV2_URID_Map* getOwnUridMap()
{
    struct Table
    {
        LV2_URID map (const char* uri)
        {
            const std::lock_guard<std::mutex> guard (lock);
            const auto it = std::find (uris.begin(), uris.end(), uri);

            if (it != uris.end())
                return (LV2_URID) (it - uris.begin()) + 1;

            uris.emplace_back (uri);
            return (LV2_URID) uris.size();
        }

        std::mutex lock;
        std::vector<std::string> uris;
    };

    static Table table;
    static const LV2_URID_Map feature { &table, [] (LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<Table*> (handle)->map (uri);
    } };
    return &feature;
}

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{]=])

qiro_patch(source
    [=[            if (mapFeature == nullptr)
            {
                // The host doesn't provide the 'urid map' feature
                jassertfalse;
                return nullptr;
            }

            const auto boundedBlockLength = hasFeature (features, LV2_BUF_SIZE__boundedBlockLength);

            if (! boundedBlockLength)
            {
                // The host doesn't provide the 'bounded block length' feature
                jassertfalse;
                return nullptr;
            }

            const auto* options = findMatchingFeatureData<const LV2_Options_Option*> (features, LV2_OPTIONS__options);

            if (options == nullptr)
            {
                // The host doesn't provide the 'options' feature
                jassertfalse;
                return nullptr;
            }

            const lv2_shared::NumericAtomParser parser { *mapFeature };
            const auto blockLengthUrid = mapFeature->map (mapFeature->handle, LV2_BUF_SIZE__maxBlockLength);
            const auto blockSize = parser.parseNumericOption<int64_t> (findMatchingOption (options, blockLengthUrid));

            if (! blockSize.hasValue())
            {
                // The host doesn't specify a maximum block size
                jassertfalse;
                return nullptr;
            }

            return new LV2PluginInstance { sampleRate, *blockSize, pathToBundle, *mapFeature };]=]
    [=[            if (mapFeature == nullptr)
                mapFeature = getOwnUridMap();

            const auto* options = findMatchingFeatureData<const LV2_Options_Option*> (features, LV2_OPTIONS__options);
            const lv2_shared::NumericAtomParser parser { *mapFeature };
            const auto blockLengthUrid = mapFeature->map (mapFeature->handle, LV2_BUF_SIZE__maxBlockLength);
            const auto blockSize = options != nullptr && hasFeature (features, LV2_BUF_SIZE__boundedBlockLength)
                                 ? parser.parseNumericOption<int64_t> (findMatchingOption (options, blockLengthUrid))
                                 : Optional<int64_t>();
            constexpr int64_t usualBlockSize = 4096;

            return new LV2PluginInstance { sampleRate,
                                           blockSize.hasValue() && *blockSize > 0 ? *blockSize : usualBlockSize,
                                           pathToBundle,
                                           *mapFeature };]=])

qiro_patch(source
    [=[              "\tlv2:requiredFeature\n"
              "\t\turid:map ,\n"
              "\t\topts:options ,\n"
              "\t\tbufs:boundedBlockLength ;\n";]=]
    [=[              "\tlv2:optionalFeature\n"
              "\t\turid:map ,\n"
              "\t\topts:options ,\n"
              "\t\tbufs:boundedBlockLength ;\n";]=])

# Activation starts the processing afresh at the ports' values, as a host that sets its controls
# before it activates the plug-in expects (the processor was prepared with its defaults).
qiro_patch(source
    [=[    void activate() {}]=]
    [=[    void activate()
    {
        applyPortValues();
        prepare (processor->getSampleRate(), processor->getBlockSize());
    }]=])

# 1 and 4. The description.
qiro_patch(source
    [=[        for (auto i = 0, end = proc.getNumPrograms(); i < end; ++i)
        {
            os << "<" << getPresetUri (i) << ">\n"
                  "\ta pset:Preset ;\n"
                  "\tlv2:appliesTo <" JucePlugin_LV2URI "> ;\n"
                  "\trdfs:label \"" << proc.getProgramName (i) << "\" ;\n"
                  "\tstate:state [ <" << JucePluginLV2UriProgram << "> \"" << i << "\"^^xsd:int ; ] .\n"
                  "\n";
        }]=]
    [=[        for (auto i = 0, end = proc.getNumPrograms() > 1 ? proc.getNumPrograms() : 0; i < end; ++i)
        {
            os << "<" << getPresetUri (i) << ">\n"
                  "\ta pset:Preset ;\n"
                  "\tlv2:appliesTo <" JucePlugin_LV2URI "> ;\n"
                  "\trdfs:label \"" << proc.getProgramName (i) << "\" ;\n"
                  "\tlv2:port";

            writePresetPortValues (os, proc, i);

            os << " .\n"
                  "\n";
        }]=])

# A preset holds the values of the parameters' control ports, which every host applies, and no
# program number in a state property of the plug-in's own that no schema defines.
qiro_patch(source
    [=[    static std::vector<const AudioProcessorParameterGroup*> findAllSubgroupsDepthFirst]=]
    [=[    static void writePresetPortValues (OutputStream& os, AudioProcessor& proc, int program)
    {
        proc.setCurrentProgram (program);
        const LegacyAudioParametersWrapper parameters (proc, false);
        bool isFirst = true;

        for (const auto* param : parameters)
        {
            // Written as a decimal, so that hosts read a float, as a control port holds.
            auto value = String (ParameterStorage::portValueOf (*param));

            if (! value.containsAnyOf (".eE"))
                value << ".0";

            os << (isFirst ? " [\n" : " , [\n")
               << "\t\tlv2:symbol \"" << ParameterStorage::getIri (*param) << "\" ;\n"
                  "\t\tpset:value " << value << "\n"
                  "\t]";
            isFirst = false;
        }
    }

    static std::vector<const AudioProcessorParameterGroup*> findAllSubgroupsDepthFirst]=])

qiro_patch(source
    [=[        const auto parameterVisitor = [&] (const String& symbol,]=]
    [=[        [[maybe_unused]] const auto parameterVisitor = [&] (const String& symbol,]=])

qiro_patch(source
    [=[        visitAllParameters (groupsAndSymbols, parameterVisitor);
]=]
    "")

qiro_patch(source
    [=[        if (legacyParameters.size() != 0)
        {
            for (const auto header : { "writable", "readable" })
            {
                os << "\tpatch:" << header;

                bool isFirst = true;

                for (const auto* param : legacyParameters)
                {
                    os << (isFirst ? "" : " ,") << "\n\t\tplug:" << ParameterStorage::getIri (*param);
                    isFirst = false;
                }

                os << " ;\n";
            }
        }
]=]
    "")

qiro_patch(source
    [=[             #else
              "lv2:Plugin"
             #endif
              " ;\n"]=]
    [=[             #else
              "lv2:Plugin"
             #endif
              " , doap:Project ;\n"]=])

qiro_patch(source
    [=[              "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n"
              "\t] ;\n"
              "\topts:supportedOption\n"]=]
    [=[              "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n"
              "\t]";

        writeParameterPorts (os, legacyParameters, indices);

        os << " ;\n"
              "\topts:supportedOption\n"]=])

qiro_patch(source
    [=[    static Result writeDspTtl (AudioProcessor& proc, const File& libraryPath)
    {]=]
    [=[    // The unit a parameter's label names, as the LV2 units vocabulary spells it.
    static String getUnitFor (const String& label)
    {
        const std::pair<const char*, const char*> units[] { { "dB", "db" }, { "%", "pc" }, { "ms", "ms" },
                                                            { "s", "s" }, { "Hz", "hz" }, { "kHz", "khz" } };

        for (const auto& [text, unit] : units)
            if (label.trim() == text)
                return unit;

        return {};
    }

    // One control input port per parameter, with the parameter's id as its symbol.
    static void writeParameterPorts (OutputStream& os, const LegacyAudioParametersWrapper& parameters,
                                     const PortIndices& indices)
    {
        for (const auto* param : parameters)
        {
            os << " , [\n"
                  "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
                  "\t\tlv2:index " << indices.getPortIndexForParameter (param->getParameterIndex()) << " ;\n"
                  "\t\tlv2:symbol \"" << ParameterStorage::getIri (*param) << "\" ;\n"
                  "\t\tlv2:name \"" << param->getName (1024) << "\" ;\n";

            if (const auto* rangedParam = dynamic_cast<const RangedAudioParameter*> (param))
                os << "\t\tlv2:default " << rangedParam->convertFrom0to1 (rangedParam->getDefaultValue()) << " ;\n"
                      "\t\tlv2:minimum " << rangedParam->getNormalisableRange().start << " ;\n"
                      "\t\tlv2:maximum " << rangedParam->getNormalisableRange().end << " ;\n";
            else
                os << "\t\tlv2:default " << param->getDefaultValue() << " ;\n"
                      "\t\tlv2:minimum 0 ;\n"
                      "\t\tlv2:maximum 1 ;\n";

            const auto numSteps = param->getNumSteps();

            if (param->isBoolean())
            {
                os << "\t\tlv2:portProperty lv2:toggled ;\n";
            }
            else if (param->isDiscrete() && 2 <= numSteps && numSteps < 1000)
            {
                os << "\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n"
                      "\t\tlv2:scalePoint ";

                for (int i = 0; i < numSteps; ++i)
                    os << (i != 0 ? " , " : "") << "[ rdfs:label \"" << param->getText ((float) i / (float) (numSteps - 1), 1024)
                       << "\" ; rdf:value " << i << " ]";

                os << " ;\n";
            }

            if (const auto unit = getUnitFor (param->getLabel()); unit.isNotEmpty())
                os << "\t\tunits:unit units:" << unit << " ;\n";

            os << "\t]";
        }
    }

    static Result writeDspTtl (AudioProcessor& proc, const File& libraryPath)
    {]=])

qiro_patch(source
    [=[              "\tlv2:extensionData\n"
             #if JUCE_LINUX || JUCE_BSD
              "\t\tui:idleInterface ,\n"
             #endif
              "\t\topts:interface ,\n"
              "\t\tui:noUserResize ,\n" // resize and noUserResize are always present in the extension data array
              "\t\tui:resize ;\n"]=]
    [=[              "\tlv2:extensionData\n"
             #if JUCE_LINUX || JUCE_BSD
              "\t\tui:idleInterface ,\n"
             #endif
              "\t\topts:interface ,\n"
              "\t\tui:resize ;\n"]=])

qiro_patch(source
    [=[              "\t\t" << resizeFeatureString << " ,\n"
              "\t\topts:interface ,\n"
              "\t\topts:options ;\n\n"]=]
    [=[              "\t\t" << resizeFeatureString << " ,\n"
              "\t\tui:touch ,\n"
              "\t\topts:options ;\n\n"]=])

qiro_patch_write(juce_audio_plugin_client "LV2/juce_LV2_Client.cpp" "${source}" juce_audio_plugin_client_LV2)
