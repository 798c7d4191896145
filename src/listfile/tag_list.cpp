#include "listfile/tag_list.h"

#include "browse/folder_path.h"
#include "tag/get_ident.h"

namespace talvino {

TListText ReadTagList(const std::string &folder, const std::vector<std::string> &names, TIdentDaten &record,
                      const std::function<void(std::size_t)> &progress)
{
    TListText list(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string path = JoinPath(folder, names[i]);
        try {
            GetIdent(path, record);
        } catch (const EInOutError &e) {
            throw EListReadError(e, path);
        }
        list.AddLine(record);
        if (progress)
            progress(i);
    }
    return list;
}

} // namespace talvino
