/*
 * Builds a plugin editor from stock JUCE widgets, one for each descriptor parameter it finds in
 * the tree, and paints the scenery around them in code. The constructor installs the look, makes
 * the controls and the power button, and sets the size last. From then on parameter attachments
 * carry values both ways between widgets and host parameters. Layout and painting share
 * sceneArea() and plateArea(), which keeps the controls on the plate drawn behind them. The
 * landscape comes from fixed numbers, so a repaint at the same size gives the same picture.
 */
#include "PlainEditor.h"

#include "ShellProcessor.h"

#include <cmath>

namespace qiro
{

namespace
{
// The face kit's colours.
namespace colour
{
const juce::Colour slab { 0xff151812 }, slab2 { 0xff1d2119 }, ink { 0xffece6d6 }, ink2 { 0xffb3ab98 },
    dim { 0xff77705f }, metal { 0xffcba35e }, metal2 { 0xfff1d9a0 }, accent { 0xff9fc48a },
    plate { 0xff211d15 }, capEdge { 0xff140f07 }, capDark { 0xff3b2a12 }, pressedInk { 0xff120f08 };
const juce::Colour line = juce::Colour(203, 163, 94).withAlpha(0.26f);
} // namespace colour

constexpr float ARC = 2.36f; // the knob's travel either side of straight up, radians
// The slider is laid out at KNOB_SIZE + 6 = 80 px each way, the size at which drawRotarySlider()
// has a scale of 1.
constexpr int KNOB_SIZE = 74;
constexpr int CONTROL_WIDTH = 132;

// The face's ridges, far to near: base (share of the height), relief (px) and colour.
struct Ridge
{
    // The base follows the scene's height but the relief stays in pixels, so a taller scene
    // spreads the ridges without raising their peaks.
    float base, relief;
    juce::uint32 argb;
};
// clang-format off
constexpr Ridge RIDGES[] = { { 0.44f, 26, 0xff8492a0 }, { 0.56f, 30, 0xff5e6b77 }, { 0.66f, 26, 0xff404b55 },
                             { 0.77f, 22, 0xff27313a }, { 0.9f, 16, 0xff151c20 } };
// clang-format on

juce::Font textFont(float size, bool bold = false)
{
    return juce::Font(size, bold ? juce::Font::bold : juce::Font::plain);
}

// Capitals with the face's letter spacing.
void drawCaps(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float size,
              juce::Colour c, juce::Justification where = juce::Justification::centred)
{
    g.setColour(c);
    // The kerning factor is a share of the font height: 9 px text gets 1.8 px of extra space
    // between letters.
    g.setFont(textFont(size, true).withExtraKerningFactor(0.2f));
    g.drawText(text.toUpperCase(), area, where, false);
}
} // namespace

// Draws the knobs as the face kit does and the buttons as its pill buttons.
class PlainEditor::Look : public juce::LookAndFeel_V4
{
public:
    Look()
    {
        // Child components without a look of their own inherit the editor's, so these colours
        // reach the labels, buttons and lists it holds.
        setColour(juce::Label::textColourId, colour::ink);
        setColour(juce::Label::textWhenEditingColourId, colour::ink);
        setColour(juce::Label::backgroundWhenEditingColourId, colour::slab);
        setColour(juce::TextEditor::highlightColourId, colour::accent.withAlpha(0.4f));
        setColour(juce::TextButton::textColourOffId, colour::ink);
        setColour(juce::TextButton::textColourOnId, colour::pressedInk);
        setColour(juce::ToggleButton::textColourId, colour::ink);
        setColour(juce::ToggleButton::tickColourId, colour::accent);
        setColour(juce::ComboBox::backgroundColourId, colour::slab);
        setColour(juce::ComboBox::textColourId, colour::ink);
        setColour(juce::ComboBox::outlineColourId, colour::line);
        setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0xff15130e));
    }

    void drawRotarySlider(juce::Graphics& g, int x, int y, int w, int h, float t, float, float,
                          juce::Slider&) override
    {
        // Radii and stroke widths below are pixels for a knob 80 px across; the shorter side sets
        // the scale, so the knob stays round in any rectangle.
        const float scale = static_cast<float>(juce::jmin(w, h)) / 80.0f;
        const auto centre = juce::Rectangle<int>(x, y, w, h).toFloat().getCentre();
        // Angle 0 points straight up and grows clockwise. Since y grows downwards, the cosine is
        // negated: at(0, 8) lies 8 scaled pixels above the centre.
        const auto at = [&](float angle, float radius) {
            return centre + juce::Point<float>(radius * scale * std::sin(angle), -radius * scale * std::cos(angle));
        };
        const auto arc = [&](float from, float to) {
            juce::Path p;
            p.addCentredArc(centre.x, centre.y, 30 * scale, 30 * scale, 0.0f, from, to, true);
            return p;
        };
        const juce::PathStrokeType stroke(3.5f * scale, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

        g.setColour(juce::Colours::black.withAlpha(0.55f));
        g.fillEllipse(juce::Rectangle<float>(70 * scale, 70 * scale).withCentre(centre));
        g.setColour(colour::line);
        g.drawEllipse(juce::Rectangle<float>(70 * scale, 70 * scale).withCentre(centre), 1.0f);
        g.strokePath(arc(-ARC, ARC), stroke);

        // The start and end angles JUCE passes are ignored in favour of ARC. t = 0 gives -2.36, t
        // = 0.5 gives 0 (straight up) and t = 1 gives 2.36, about 270 degrees of travel in all.
        const float angle = -ARC + t * 2 * ARC;
        // Below 0.01 radian, which is t under about 0.002, no value arc is drawn and a knob at its
        // minimum shows the bare track.
        if (angle - -ARC >= 0.01f)
        {
            g.setColour(colour::accent);
            g.strokePath(arc(-ARC, angle), stroke);
        }

        const auto cap = juce::Rectangle<float>(46 * scale, 46 * scale).withCentre(centre);
        // A radial gradient centred up and to the left of the cap's middle, which makes the metal
        // look lit from that side.
        juce::ColourGradient shine(colour::metal2, cap.getX() + 0.35f * cap.getWidth(), cap.getY() + 0.28f * cap.getHeight(),
                                   colour::capDark, cap.getX() + 0.35f * cap.getWidth() + 0.85f * cap.getWidth(),
                                   cap.getY() + 0.28f * cap.getHeight(), true);
        shine.addColour(0.5, colour::metal);
        g.setGradientFill(shine);
        g.fillEllipse(cap);
        g.setColour(colour::capEdge);
        g.drawEllipse(cap, 1.0f);
        g.setColour(juce::Colours::white.withAlpha(0.12f));
        g.drawEllipse(juce::Rectangle<float>(36 * scale, 36 * scale).withCentre(centre), 1.0f);

        g.setColour(colour::capEdge);
        g.drawLine(juce::Line<float>(at(angle, 8), at(angle, 20)), 3 * scale);
    }

    void drawButtonBackground(juce::Graphics& g, juce::Button& b, const juce::Colour&, bool over, bool down) override
    {
        // Half a pixel inwards, the 1 px outline lies wholly inside the button's bounds instead of
        // being cut at the edge.
        const auto area = b.getLocalBounds().toFloat().reduced(0.5f);
        const float radius = area.getHeight() / 2;
        // Hover and press lighten only a button that is off; one that is on keeps its metal fill.
        if (b.getToggleState())
            g.setGradientFill(juce::ColourGradient::vertical(colour::metal2, area.getY(), colour::metal, area.getBottom()));
        else
            g.setGradientFill(juce::ColourGradient::vertical(juce::Colours::white.withAlpha(over || down ? 0.12f : 0.07f),
                                                             area.getY(), juce::Colours::black.withAlpha(0.25f),
                                                             area.getBottom()));
        g.fillRoundedRectangle(area, radius);
        g.setColour(b.getToggleState() ? colour::metal : colour::line);
        g.drawRoundedRectangle(area, radius, 1.0f);
    }

    juce::Font getTextButtonFont(juce::TextButton&, int) override { return textFont(11.0f, true); }
};

// One parameter's control with its name and, for a knob, its value text (which takes typing).
struct PlainEditor::Control
{
    // Every control shows its name, but the value label is filled and made visible only for a
    // knob.
    juce::Label name, value;
    // Holds a switch or a list; a knob is kept in knobControls instead, and widget points at the
    // control in either case. The links are declared after this member and so are destroyed before
    // it, while the widget they detach from still exists.
    std::unique_ptr<juce::Component> owned;
    juce::Component* widget = nullptr;
    std::unique_ptr<juce::SliderParameterAttachment> knobLink;
    std::unique_ptr<juce::ButtonParameterAttachment> switchLink;
    std::unique_ptr<juce::ComboBoxParameterAttachment> listLink;
};

PlainEditor::PlainEditor(ShellProcessor& shell)
    : juce::AudioProcessorEditor(shell), look(std::make_unique<Look>())
{
    setLookAndFeel(look.get());
    addControls(shell);
    attachPower(shell);
    // Comes last because a change of size calls resized(), which lays out the controls made above.
    setSize(shell.descriptor.designWidth, shell.descriptor.designHeight);
}

PlainEditor::~PlainEditor()
{
    // The look is a member and is destroyed after this body, so the editor must let go of it
    // first.
    setLookAndFeel(nullptr);
}

void PlainEditor::addControls(ShellProcessor& shell)
{
    for (const auto& spec : shell.descriptor.params)
    {
        // A parameter absent from the tree gets no control, and the bypass parameter is left to
        // the power button.
        auto* param = shell.parameterTree.getParameter(spec.id);
        if (param == nullptr || spec.id == shell.descriptor.bypassId)
            continue;

        // Allocated on its own so that its address holds when the vector grows: the knob's lambdas
        // keep a pointer to the value label.
        auto c = std::make_unique<Control>();
        c->name.setText(spec.name.toUpperCase(), juce::dontSendNotification);
        c->name.setFont(textFont(9.5f, true).withExtraKerningFactor(0.2f));
        c->name.setColour(juce::Label::textColourId, colour::ink2);
        c->name.setJustificationType(juce::Justification::centred);
        addAndMakeVisible(c->name);

        if (spec.kind == ParamKind::Float)
        {
            auto knob = std::make_unique<juce::Slider>(juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
            // JUCE wants rotary angles that are not negative, so the same travel is given one full
            // turn on: about 3.92 to 8.64 instead of -2.36 to 2.36.
            knob->setRotaryParameters(juce::MathConstants<float>::twoPi - ARC, juce::MathConstants<float>::twoPi + ARC, true);
            knob->setTitle(spec.name);
            // The attachment gives the slider the parameter's range and text functions, which the
            // value label relies on below. It also sets a double-click value, so the spec's
            // default is set after it.
            c->knobLink = std::make_unique<juce::SliderParameterAttachment>(*param, *knob);
            knob->setDoubleClickReturnValue(true, spec.def);

            const auto unit = spec.unit.isEmpty() ? juce::String() : " " + spec.unit;
            auto* slider = knob.get();
            auto* valueText = &c->value;
            // The label is changed without a notification; otherwise showing a value would run
            // onTextChange and set the slider again.
            knob->onValueChange = [slider, valueText, unit] {
                valueText->setText(slider->getTextFromValue(slider->getValue()) + unit, juce::dontSendNotification);
            };
            // The attachment set the slider's first value before this callback existed, so the
            // label is filled by hand once.
            knob->onValueChange();
            // A double click opens the text for typing, and losing the focus keeps what was typed.
            c->value.setEditable(false, true, false);
            c->value.setFont(textFont(13.0f));
            c->value.setJustificationType(juce::Justification::centred);
            c->value.onTextChange = [slider, valueText] {
                slider->setValue(slider->getValueFromText(valueText->getText()), juce::sendNotificationSync);
                // A slider does not notify when its value stays the same. Without this call, typed
                // text that leads to the current value would remain in the label unformatted.
                slider->onValueChange();
            };
            addAndMakeVisible(c->value);
            c->widget = knob.get();
            addAndMakeVisible(*knob);
            // Only ownership moves here; the slider keeps its address, so the pointers taken above
            // remain good.
            knobControls.push_back(std::move(knob));
        }
        else if (spec.kind == ParamKind::Bool)
        {
            auto toggle = std::make_unique<juce::ToggleButton>(spec.name);
            c->switchLink = std::make_unique<juce::ButtonParameterAttachment>(*param, *toggle);
            c->widget = toggle.get();
            c->owned = std::move(toggle);
        }
        else
        {
            auto list = std::make_unique<juce::ComboBox>(spec.name);
            // Item ids start at 1 because a ComboBox uses 0 for no selection. The list is filled
            // before it is attached, since the attachment selects the current entry at once.
            list->addItemList(param->getAllValueStrings(), 1);
            c->listLink = std::make_unique<juce::ComboBoxParameterAttachment>(*param, *list);
            c->widget = list.get();
            c->owned = std::move(list);
        }
        if (c->owned != nullptr)
            addAndMakeVisible(*c->owned);
        controls.push_back(std::move(c));
    }
}

void PlainEditor::attachPower(ShellProcessor& shell)
{
    // Without a bypass parameter the button is never made visible here.
    auto* bypass = shell.parameterTree.getParameter(shell.descriptor.bypassId);
    if (bypass == nullptr)
        return;
    power.setTooltip("On, or bypassed");
    power.setTitle("Power");
    // The button shows the opposite of the parameter: a bypass value of 0 reads as "On", 1 as
    // "Off".
    powerAttachment = std::make_unique<juce::ParameterAttachment>(*bypass, [this](float value) {
        const bool on = value < 0.5f;
        power.setToggleState(on, juce::dontSendNotification);
        power.setButtonText(on ? "On" : "Off");
    });
    // A lit button means the effect is running, so a click on it writes 1 (bypassed). The write is
    // a complete gesture, which lets the host record it as one change, and the callback above then
    // updates the button.
    power.onClick = [this] { powerAttachment->setValueAsCompleteGesture(power.getToggleState() ? 1.0f : 0.0f); };
    // Making the attachment does not run its callback, so the button's first state and text are
    // asked for here.
    powerAttachment->sendInitialUpdate();
    addAndMakeVisible(power);
}

// The face's geometry: header 54 px, the scene below it, the plate of 156 px, the footer.
juce::Rectangle<int> PlainEditor::sceneArea() const
{
    // With a height of 600 the scene is 342 px high and spans 62 to 404, the plate follows from
    // 414 to 570, and the footer takes the last 30 px.
    return { 20, 62, getWidth() - 40, getHeight() - 62 - 10 - 156 - 30 };
}

juce::Rectangle<int> PlainEditor::plateArea() const
{
    return { 20, sceneArea().getBottom() + 10, getWidth() - 40, 156 };
}

void PlainEditor::resized()
{
    power.setBounds(getWidth() - 20 - 64, 18, 64, 26);

    const auto plate = plateArea();
    const int count = static_cast<int>(controls.size());
    // Centres the whole row: four controls take 4 * 132 + 3 * 10 = 558 px, so the first starts 279
    // px left of the plate's middle.
    int x = plate.getCentreX() - (count * CONTROL_WIDTH + (count - 1) * 10) / 2;
    for (auto& c : controls)
    {
        // A column is 156 - 28 = 128 px high; a knob's parts use 80 + 18 + 22 = 120 of it, so
        // larger parts soon run out of room.
        auto column = juce::Rectangle<int>(x, plate.getY() + 14, CONTROL_WIDTH, plate.getHeight() - 28);
        if (dynamic_cast<juce::Slider*>(c->widget) != nullptr)
        {
            c->widget->setBounds(column.removeFromTop(KNOB_SIZE + 6).withSizeKeepingCentre(KNOB_SIZE + 6, KNOB_SIZE + 6));
            c->name.setBounds(column.removeFromTop(18));
            c->value.setBounds(column.removeFromTop(22).reduced(16, 0));
        }
        else
        {
            // Switches and lists have their name above the widget, knobs below it.
            c->name.setBounds(column.removeFromTop(20));
            c->widget->setBounds(column.removeFromTop(28).reduced(8, 0));
        }
        x += CONTROL_WIDTH + 10;
    }
}

void PlainEditor::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    juce::ColourGradient slab = juce::ColourGradient::vertical(colour::slab2, 0.0f, colour::slab2, bounds.getBottom());
    slab.addColour(0.55, colour::slab);
    g.setGradientFill(slab);
    g.fillAll();
    g.setColour(juce::Colour(0xff8f7240));
    g.drawRect(getLocalBounds(), 1);

    // Header: the maker's mark on the left, the name in the middle.
    const auto mark = juce::Rectangle<float>(20, 18, 28, 28);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xfff4dfae), mark.getX(), mark.getY(),
                                           juce::Colour(0xff8d6a35), mark.getRight(), mark.getBottom(), false));
    g.fillEllipse(mark);
    g.setColour(juce::Colours::black);
    g.drawEllipse(mark, 1.0f);
    g.setColour(juce::Colour(0xff1c140a));
    g.setFont(textFont(8.0f, true));
    g.drawText("QIRO", mark.toNearestInt(), juce::Justification::centred, false);
    drawCaps(g, JucePlugin_Manufacturer, { 56, 18, 200, 28 }, 9.0f, colour::ink2, juce::Justification::centredLeft);

    g.setColour(colour::metal2);
    g.setFont(textFont(26.0f).withExtraKerningFactor(0.12f));
    // Centred over the full width, so the title stays in the middle whatever stands at either side
    // of the header.
    g.drawText(getAudioProcessor()->getName(), juce::Rectangle<int>(0, 8, getWidth(), 40), juce::Justification::centred, false);

    const auto scene = sceneArea().toFloat();
    paintScene(g, scene);

    const auto plate = plateArea().toFloat();
    g.setColour(colour::plate);
    g.fillRoundedRectangle(plate, 12.0f);
    g.setColour(colour::line);
    g.drawRoundedRectangle(plate.reduced(0.5f), 12.0f, 1.0f);

    // One rectangle serves both footer texts, the first set against its left edge and the second
    // against its right.
    const auto foot = juce::Rectangle<int>(24, getHeight() - 30, getWidth() - 48, 30);
    g.setColour(colour::dim);
    g.setFont(textFont(10.0f));
    g.drawText("Plain controls: the full face needs a web view this build does not have", foot,
               juce::Justification::centredLeft, true);
    drawCaps(g, "Varn", foot, 9.0f, colour::metal2, juce::Justification::centredRight);
}

// The face's morning landscape, still: sky, dawn and the five ridges.
void PlainEditor::paintScene(juce::Graphics& g, juce::Rectangle<float> area) const
{
    // Restores the clip region on return; without it the plate and footer painted afterwards would
    // be cut to the scene's rounded box.
    juce::Graphics::ScopedSaveState saved(g);
    juce::Path box;
    box.addRoundedRectangle(area, 12.0f);
    g.reduceClipRegion(box);

    const float W = area.getWidth(), H = area.getHeight();
    // The sky reaches its last colour at 60% of the height and keeps it below that, where the
    // ridges cover most of it.
    juce::ColourGradient sky = juce::ColourGradient::vertical(juce::Colour(0xff182230), area.getY(),
                                                              juce::Colour(0xffa9aaa4), area.getY() + 0.6f * H);
    sky.addColour(0.55, juce::Colour(0xff4e5c6c));
    g.setGradientFill(sky);
    g.fillRect(area);
    g.setGradientFill(juce::ColourGradient(juce::Colour(236, 206, 160).withAlpha(0.32f), area.getX() + 0.3f * W,
                                           area.getY() + 0.5f * H, juce::Colour(236, 206, 160).withAlpha(0.0f),
                                           area.getX() + 0.8f * W, area.getY() + 0.5f * H, true));
    g.fillRect(area);

    // Far to near, so each ridge paints over the ones behind it. The bound has to match the number
    // of entries in RIDGES.
    for (int j = 0; j < 5; ++j)
    {
        const auto& r = RIDGES[j];
        // Phases that depend on the index keep the ridges from running parallel.
        const float p0 = 1.7f * static_cast<float>(j) + 0.4f, p1 = 2.9f * static_cast<float>(j) + 1.1f, p2 = 0.8f * static_cast<float>(j);
        juce::Path ridge;
        // The outline starts and ends 2 px outside the area, so its side and bottom edges are
        // clipped away.
        ridge.startNewSubPath(area.getX() - 2, area.getBottom() + 2);
        // Running on to W + 6 puts the last point past the right edge even when W is no multiple
        // of 6: for W = 760 it falls at 762.
        for (float x = 0; x <= W + 6; x += 6)
        {
            // The three waves add up to at most 0.55 around 0.5, so a ridge stays between 0.05 of
            // its relief below the base and 1.05 above it. The first ridge in a scene 342 px high
            // starts at about 150.5 - 26 * 0.767 = 130.5.
            const float u = x / W, pi = juce::MathConstants<float>::pi;
            // clang-format off
            const float y = H * r.base - r.relief * (0.5f + 0.32f * std::sin(u * (2.2f + 0.6f * static_cast<float>(j)) * pi + p0)
                                                     + 0.16f * std::sin(u * (5.3f + static_cast<float>(j)) * pi + p1)
                                                     + 0.07f * std::sin(13 * u * pi + p2));
            // clang-format on
            ridge.lineTo(area.getX() + x, area.getY() + y);
        }
        ridge.lineTo(area.getRight() + 2, area.getBottom() + 2);
        ridge.closeSubPath();
        const juce::Colour c(r.argb);
        // Each ridge darkens from about its highest point down to the bottom of the scene.
        g.setGradientFill(juce::ColourGradient::vertical(c, area.getY() + H * r.base - r.relief,
                                                         c.withMultipliedBrightness(0.72f), area.getBottom()));
        g.fillPath(ridge);
    }
    g.setColour(colour::line);
    // Drawn last so that the ridges do not cover the frame.
    g.drawRoundedRectangle(area.reduced(0.5f), 12.0f, 1.0f);
}

} // namespace qiro
