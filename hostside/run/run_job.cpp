#include "hostside/run/run_job.h"

#include "hostside/formats/image_layout.h"
#include <vaxo/output_flags.h>

StepEffect element_effect(PluginHost& host, Element& element) {
    DecodedImage image = decode_image(host.save(element));
    const DecodedField* pulse = find_field(image, "pulse_flags");
    const bool pulse_on = pulse && !pulse->values.empty() && (pulse->values[0] & PULSE_ENABLED);
    return step_effect(host.run(element), pulse_on);
}

bool run_job(PluginHost& host, const std::vector<JobElement>& elements, JobRun& run, std::string& error) {
    for (size_t k = 0; k < elements.size(); ++k) {
        int32_t status = 0;
        Element* element = host.create_element(elements[k].name, nullptr, status);
        if (!element) {
            error = "element " + std::to_string(k + 1) + " \"" + elements[k].name +
                    "\": the plug-in refused to create it (status " + std::to_string(status) + ")";
            return false;
        }
        host.load(*element, elements[k].image.data(), elements[k].image.size());
        run.append(elements[k].name, element_effect(host, *element));
    }
    return true;
}
