// A command's failure as a toast: its text after "Error: ". The options are
// sonner's, for a toast that needs its own styling.
import { toast, type ExternalToast } from "sonner";
import { errorText } from "./invoke";

export const toastError = (error: unknown, options?: ExternalToast) =>
  toast.error(`Error: ${errorText(error)}`, options);
