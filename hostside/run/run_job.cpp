/*
 * Runs a job's elements through the plug-in in list order and collects their effects in a JobRun.
 * Each element is created, loaded with its saved image and run to get its packet, which is turned
 * into an effect together with the pulse setting read from the image.
 */
#include "hostside/run/run_job.h"

#include "hostside/formats/image_layout.h"
#include <vaxo/output_flags.h>

bool pulse_enabled(PluginHost& host, Element& element) {
    // The copy on the stack and the one field read in place: a run asks this
    // of every element of the job, the window of every edit.
    static const ImageFieldLayout* const pulse_flags = find_image_field("pulse_flags");
    uint8_t image[kImageSize];
    const uint32_t length = host.save(element, image);
    return image_number(image, length, pulse_flags, 0) & PULSE_ENABLED;
}

StepEffect element_effect(PluginHost& host, Element& element) {
    const bool pulse_on = pulse_enabled(host, element);
    uint8_t block[kPacketBlockSize];
    const PacketResultInfo info = host.run(element, block);
    // On a failed run the block's length is passed as 0, as its bytes were not necessarily filled.
    return step_effect(info, block, info.status == VAXO_OK ? kPacketBlockSize : 0, pulse_on);
}

bool run_job(PluginHost& host, const std::vector<JobElement>& elements, JobRun& run, std::string& error) {
    run.reserve(run.size() + elements.size());
    for (size_t k = 0; k < elements.size(); ++k) {
        int32_t status = 0;
        Element* element = host.create_element(elements[k].name, nullptr, status);
        if (!element) {
            error = "element " + std::to_string(k + 1) + " \"" + elements[k].name +
                    "\": the plug-in refused to create it (status " + std::to_string(status) + ")";
            // Stops at the first refusal; the steps appended before it stay in the run.
            return false;
        }
        host.load(*element, elements[k].image.data(), elements[k].image.size());
        run.append(elements[k].name, element_effect(host, *element));
    }
    return true;
}
